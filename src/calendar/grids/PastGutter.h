#pragma once

#include <QRectF>

namespace tessel::calendar {

// The clip of the week and day grid's sliding strips: the part of a rectangle right of the hour
// gutter, at most one page wide, never of negative width, so a moving strip never covers the hour
// labels and shows at most one page. A plain value; any thread.
struct PastGutter
{
    double gutter = 0;
    double width = 0;

    [[nodiscard]] QRectF path(const QRectF &rect) const;
};

} // namespace tessel::calendar
