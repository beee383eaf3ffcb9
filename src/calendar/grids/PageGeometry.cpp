/*
 * Turns the grid's width and a focus day into one page layout. `make` settles the day count first,
 * because the first day, the strip and the column width all follow from it. A count of seven snaps
 * back to a week start, while other counts begin on the focus day.
 */
#include "calendar/grids/PageGeometry.h"

#include "calendar/grids/GridScale.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

int PageGeometry::countFor(double width, std::optional<int> dayCount)
{
    if (dayCount) return *dayCount;
    const double fit = (width - GridScale::gutter) / dayMinimumWidth;
    // An infinite or NaN width counts as 0 and ends up as 3 days, since converting it to int would
    // be undefined.
    const int whole = std::isfinite(fit) ? int(std::trunc(fit)) : 0;
    return std::clamp(whole, 3, 7);
}

QDate PageGeometry::pageStart(const QDate &date, int count, std::optional<int> firstWeekday)
{
    if (count != 7) return date;
    int first = 0; // Qt's numbering: 1 Monday ... 7 Sunday
    if (firstWeekday && *firstWeekday >= 1 && *firstWeekday <= 7)
        first = *firstWeekday == 1 ? 7 : *firstWeekday - 1;
    else
        first = int(QLocale().firstDayOfWeek());
    // Adding 7 keeps the remainder from going negative: Wednesday (3) with weeks from Sunday (7)
    // gives (3 - 7 + 7) % 7 = 3 days back.
    const int back = (date.dayOfWeek() - first + 7) % 7;
    const QDate start = date.addDays(-back);
    return start.isValid() ? start : date;
}

PageGeometry PageGeometry::make(double width, std::optional<int> dayCount, std::optional<int> firstWeekday,
                                std::optional<QDate> start, const QDate &focus, double trailing)
{
    PageGeometry g;
    g.width = width;
    g.trailing = trailing;
    // A given count passes through `countFor` unclamped, so it is raised to 1 here, before the
    // division by it below.
    g.dayCount = std::max(countFor(width, dayCount), 1);
    g.firstDay = start ? *start : pageStart(focus, g.dayCount, firstWeekday);
    for (int i = 0; i < g.dayCount; ++i) {
        const QDate d = g.firstDay.addDays(i);
        if (d.isValid()) g.pageDays.append(d);
    }
    for (int i = -g.dayCount; i < 2 * g.dayCount; ++i) {
        const QDate d = g.firstDay.addDays(i);
        if (d.isValid()) g.stripDays.append(d);
    }
    g.rangeFrom = g.dayCount;
    g.rangeTo = 2 * g.dayCount;
    g.columnWidth = std::max(0.0, (width - GridScale::gutter - trailing) / g.dayCount);
    g.pageWidth = g.columnWidth * g.dayCount;
    g.stripWidth = GridScale::gutter + g.columnWidth * g.stripDays.size();
    return g;
}

} // namespace tessel::calendar
