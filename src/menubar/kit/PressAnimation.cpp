/*
 * Turns a button's pressed and released signals into an eased amount, storing each animation step
 * and asking the button to repaint with it.
 */
#include "menubar/kit/PressAnimation.h"

#include <QAbstractButton>

namespace tessel::menubar {

PressAnimation::PressAnimation(QAbstractButton &button, int durationMs, QEasingCurve::Type easing)
{
    m_animation.setDuration(durationMs);
    m_animation.setEasingCurve(easing);
    QAbstractButton *face = &button;
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this, face](const QVariant &value) {
        m_amount = value.toReal();
        face->update();
    });
    connect(face, &QAbstractButton::pressed, this, [this] { animateTo(1); });
    connect(face, &QAbstractButton::released, this, [this] { animateTo(0); });
}

void PressAnimation::animateTo(qreal target)
{
    // A running animation ignores `start`, so it stops first; beginning at the current amount, a
    // release at 0.4 eases from 0.4 to 0 without a jump.
    m_animation.stop();
    m_animation.setStartValue(m_amount);
    m_animation.setEndValue(target);
    m_animation.start();
}

} // namespace tessel::menubar
