/*
 * Runs a checkable button whose knob follows the checked state through an animation. A change of
 * state emits `toggled`, which starts the slide; each step of the slide stores the position and
 * asks for a repaint. The track's colour follows the checked state at once, while the knob is
 * still on its way.
 */
#include "menubar/kit/GoldSwitch.h"

#include "menubar/kit/FocusRing.h"
#include "menubar/kit/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace tessel::menubar {

GoldSwitch::GoldSwitch(bool on, QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setChecked(on);
    // Set directly, before `toggled` is connected, so a switch made on starts with its knob in
    // place instead of sliding there.
    m_position = on ? 1.0 : 0.0;
    setFixedSize(40, 24);
    setCursor(Qt::PointingHandCursor);
    m_slide.setDuration(150);
    m_slide.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_position = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        m_slide.stop();
        // Starting from the current position lets a toggle in mid-slide turn back without a jump.
        m_slide.setStartValue(m_position);
        m_slide.setEndValue(checked ? 1.0 : 0.0);
        m_slide.start();
    });
}

void GoldSwitch::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 0, 40, 24);
    QPainterPath capsule;
    capsule.addRoundedRect(track, 12, 12);
    painter.fillPath(capsule, isChecked() ? Theme::accent() : Theme::line());
    // The left edge runs from 2 to 18, so the 20-pixel knob keeps 2 pixels free at either end.
    const QRectF knob(2 + m_position * 16, 2, 20, 20);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(0.18 * 255)));
    painter.drawEllipse(knob.translated(0, 1).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
    FocusRing::paint(painter, *this, track.adjusted(-2, -2, 2, 2).intersected(QRectF(rect())), 14);
}

} // namespace tessel::menubar
