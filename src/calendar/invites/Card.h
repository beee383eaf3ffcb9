#pragma once

#include <QWidget>

class QVBoxLayout;

namespace tessel::calendar {

// The invitation views' card: its content stacked with no spacing, 16 pixels in from the sides and
// none above or below (the content brings its own), on the `card` fill in a rounded rectangle of the
// theme's radius with a 1-pixel `line` border drawn inside. Main thread.
class Card : public QWidget
{
    Q_OBJECT
public:
    static constexpr int sidePadding = 16;

    explicit Card(QWidget *parent = nullptr);
    // Adds a piece of content below the others.
    void add(QWidget *content);
    [[nodiscard]] QVBoxLayout *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_content = nullptr;
};

} // namespace tessel::calendar
