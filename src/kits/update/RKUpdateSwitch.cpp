/*
 * Draws an on/off switch on top of QAbstractButton, which supplies the checked state and the mouse
 * and keyboard handling. Colours and knob position are worked out from the palette and the
 * button's state at each paint, so there is nothing cached to keep in step.
 */
#include "kits/update/RKUpdateSwitch.h"

#include <QPainter>
#include <QPainterPath>

namespace tessel {

RKUpdateSwitch::RKUpdateSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RKUpdateSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    QColor fill = isChecked() ? palette().color(QPalette::Highlight)
                              : (dark ? QColor(255, 255, 255, 46) : QColor(0, 0, 0, 40));
    // Scales the alpha instead of setting it, because the off fills are already translucent: 40 of
    // 255 drops to about 18.
    if (!isEnabled()) fill.setAlphaF(fill.alphaF() * 0.45F);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    // At the 36 by 20 size hint the track is 34 by 18 starting at (1, 1), so the knob is 14 wide
    // and its x is 3 when off and 35 - 2 - 14 = 19 when on.
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    QColor knobColour(Qt::white);
    if (!isEnabled()) knobColour.setAlphaF(0.7F);
    painter.setBrush(knobColour);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 1, radius + 1);
    }
}

} // namespace tessel
