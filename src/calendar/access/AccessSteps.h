#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;

namespace tessel::calendar {

// The numbered steps of an access screen on one card: each row a round accent badge with its number
// and the step's text, wrapping as needed.
class AccessSteps : public QWidget
{
    Q_OBJECT
public:
    static constexpr int badgeSide = 26;
    static constexpr int rowSpacing = 12;
    static constexpr int padding = 16;

    explicit AccessSteps(const QStringList &steps, QWidget *parent = nullptr);
    [[nodiscard]] QStringList steps() const { return m_steps; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();

    QStringList m_steps;
    QList<QWidget *> m_badges;
    QList<QLabel *> m_texts;
};

} // namespace tessel::calendar
