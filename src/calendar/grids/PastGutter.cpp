/*
 * Moves the left edge right by `gutter` and keeps the width between 0 and `width`.
 */
#include "calendar/grids/PastGutter.h"

#include <algorithm>

namespace tessel::calendar {

QRectF PastGutter::path(const QRectF &rect) const
{
    return QRectF(rect.left() + gutter, rect.top(), std::max(0.0, std::min(rect.width() - gutter, width)),
                  rect.height());
}

} // namespace tessel::calendar
