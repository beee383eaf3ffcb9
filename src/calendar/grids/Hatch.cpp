/*
 * Turns an area's size into rising diagonal segments and strokes them with a translucent pen,
 * leaving the painter's state as it found it.
 */
#include "calendar/grids/Hatch.h"

#include <QPainter>
#include <QPainterPath>

namespace tessel::calendar {

QList<QLineF> Hatch::segments(double w, double h)
{
    QList<QLineF> lines;
    // Starting at −h covers the top left corner: 20 × 10 gives x = −10, −3, 4, 11, 18.
    for (double x = -h; x < w; x += step)
        lines.append(QLineF(x, h, x + h, 0));
    return lines;
}

void Hatch::paint(QPainter &painter, const QRectF &area) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor c = color;
    c.setAlphaF(float(c.alphaF() * opacity));
    painter.setPen(QPen(c, lineWidth));
    painter.translate(area.topLeft());
    painter.drawLines(segments(area.width(), area.height()));
    painter.restore();
}

} // namespace tessel::calendar
