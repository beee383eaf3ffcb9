#pragma once

#include <QAbstractButton>

namespace tessel::menubar {

// The alert card's snooze chips and its "Dismiss" button: the label in 15 medium ink on a
// capsule of ink at 0.09 (0.2 while pressed, at once) with a thin ink line inside its edge.
// Hover changes nothing; the capsule is what takes clicks; never takes the keyboard focus.
class ChipStyle : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ChipStyle(const QString &label, QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;
    // Every length (type, padding, height) times `scale`: a card that shrinks to fit its screen.
    void setScale(qreal scale);
    // The fill's opacity now (0.09 at rest, 0.2 pressed).
    [[nodiscard]] qreal fillOpacity() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    qreal m_scale = 1;
};

} // namespace tessel::menubar
