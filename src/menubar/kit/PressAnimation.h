#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QVariantAnimation>

class QAbstractButton;

namespace tessel::menubar {

// The eased press the kit's capsule buttons share: an amount from 0 at rest to 1 fully pressed that
// follows the button's press and release over `durationMs` each way and repaints the button at every
// step; each button draws the amount its own way. A member of the button it follows, made and dropped
// with it. Main thread.
class PressAnimation : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultDurationMs = 120;

    explicit PressAnimation(QAbstractButton &button, int durationMs = defaultDurationMs,
                            QEasingCurve::Type easing = QEasingCurve::OutCubic);

    // 0 at rest, 1 fully pressed.
    [[nodiscard]] qreal amount() const { return m_amount; }

private:
    void animateTo(qreal target);

    qreal m_amount = 0;
    QVariantAnimation m_animation;
};

} // namespace tessel::menubar
