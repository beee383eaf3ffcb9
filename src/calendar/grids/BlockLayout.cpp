/*
 * Picks a block's layout from its size alone, without measuring text. Height splits first, at 40;
 * above it `fitHours` decides between the two tall layouts, below it the width does. Fields a
 * branch leaves alone keep the defaults of the struct.
 */
#include "calendar/grids/BlockLayout.h"

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {
constexpr double blockTall = 40;
constexpr double blockWide = 120;
constexpr double blockNarrow = 76;
constexpr double blockBadgeRoom = 12;
} // namespace

int BlockLayout::lines(double quotient)
{
    // Converting an infinite or NaN value to int is undefined, so it is caught before the cast.
    if (!std::isfinite(quotient)) return 1;
    return std::max(1, int(std::floor(quotient)));
}

BlockLayout BlockLayout::choose(double height, double width, bool fitHours, bool hasPlace, bool badge)
{
    BlockLayout l;
    const double h = height;
    const double b = width;
    l.minimumTextWidth = b < blockNarrow ? 62 : 0;
    l.horizontalPadding = b < blockNarrow ? 4 : 5;
    l.badgePadding = badge ? blockBadgeRoom : 0;
    if (h > blockTall && fitHours) {
        l.kind = Kind::stacked;
        l.showTime = b >= blockWide || (h > 80 && b >= blockNarrow);
        l.smallTitle = b < blockNarrow;
        // Showing the time costs a title line here: at height 60, (60 - 18) / 15 gives 2 lines,
        // while (60 - 6) / 15 gives 3.
        l.titleLines = lines(l.showTime ? (h - 18) / 15 : (h - 6) / 15);
        l.showPlace = h > 52 && hasPlace;
        l.placeLines = l.showPlace ? (b < 140 ? 2 : lines((h - 34) / 13)) : 0;
    } else if (h > blockTall) {
        l.kind = Kind::titleFirst;
        l.showTime = true;
        l.smallTitle = false;
        l.titleLines = 2;
        l.showPlace = h > 70 && hasPlace;
        l.placeLines = l.showPlace ? lines((h - 52) / 13) : 0;
    } else if (b < blockWide) {
        l.kind = Kind::titleOnly;
        l.smallTitle = true;
        l.titleLines = h >= 28 ? 2 : 1;
    } else {
        l.kind = Kind::oneLine;
        l.showTime = true;
        l.smallTitle = false;
        l.titleLines = h > 34 ? 2 : 1;
    }
    return l;
}

} // namespace tessel::calendar
