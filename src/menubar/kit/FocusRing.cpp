/*
 * Draws a focus outline within a control's bounds and works out the smaller face that leaves it
 * uncovered; without the focus the first draws nothing and the second returns the shape unchanged.
 */
#include "menubar/kit/FocusRing.h"

#include "menubar/kit/Theme.h"

#include <QPainter>
#include <QWidget>

namespace tessel::menubar::FocusRing {

void paint(QPainter &painter, const QWidget &widget, const QRectF &shape, qreal radius)
{
    if (!widget.hasFocus()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::accent(), width));
    // A pen is centred on its path, so the path moves in by half the width, 1 pixel, to keep the
    // whole line inside `shape`.
    const qreal inset = width / 2;
    const QRectF ring = shape.adjusted(inset, inset, -inset, -inset);
    const qreal r = std::max<qreal>(0, std::min(radius, std::min(ring.width(), ring.height()) / 2));
    painter.drawRoundedRect(ring, r, r);
    painter.restore();
}

QRectF faceInside(const QWidget &widget, const QRectF &shape)
{
    if (!widget.hasFocus()) return shape;
    const qreal inset = width + gap;
    return shape.adjusted(inset, inset, -inset, -inset);
}

} // namespace tessel::menubar::FocusRing
