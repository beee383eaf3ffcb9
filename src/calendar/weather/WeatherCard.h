#pragma once

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace tessel::calendar {

// The weather views' card: the theme's card colour in a rounded rectangle with a 1-pixel line drawn
// inside its edge, `padding` on every side of what it holds. Main thread.
class WeatherCard : public QWidget
{
    Q_OBJECT
public:
    WeatherCard(int radius, int padding, QWidget *parent = nullptr);
    [[nodiscard]] int radius() const { return m_radius; }

protected:
    // A card of the sheet: its title ("Next hours") over what follows, 10 apart.
    QVBoxLayout *titled(const QString &title);
    // Shows `strip` (made whole, at its own size) in a sideways scroller without bars, under the title.
    QScrollArea *sideways(QVBoxLayout *stack, QWidget *strip);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_radius;
};

} // namespace tessel::calendar
