#pragma once

#include "platform/DynamicColor.h"

#include <QLineF>
#include <QList>
#include <QRectF>

class QPainter;

namespace tessel::calendar {

// The stripes over a tentative event block: lines rising to the right at 45 degrees, 7 points apart,
// in the event's colour at 0.16, 2.5 points wide, covering the whole area. A plain value; main
// thread (painting).
struct Hatch
{
    QColor color;

    static constexpr double step = 7;
    static constexpr double lineWidth = 2.5;
    static constexpr double opacity = 0.16;

    // The stripes of a w × h area: from (x, h) to (x + h, 0) for x = −h, −h + 7, ... below w.
    [[nodiscard]] static QList<QLineF> segments(double w, double h);
    void paint(QPainter &painter, const QRectF &area) const;
};

} // namespace tessel::calendar
