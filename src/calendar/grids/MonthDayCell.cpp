/*
 * Words a day for accessibility and compares day cells by value.
 */
#include "calendar/grids/MonthDayCell.h"

#include "calendar/look/Format.h"

namespace tessel::calendar {

QString MonthDayCell::accessLabel(const QDate &day, int count, bool isToday)
{
    QString label = isToday ? QStringLiteral("Today, ") : QString();
    label += Format::fullDate(day) + QStringLiteral(", ");
    if (count == 0) return label + QStringLiteral("nothing scheduled");
    if (count == 1) return label + QStringLiteral("events on 1 calendar");
    return label + QStringLiteral("events on ") + QString::number(count) + QStringLiteral(" calendars");
}

bool operator==(const MonthDayCell &a, const MonthDayCell &b)
{
    // MonthGrid::rebuild relies on this to find cells to repaint, so a new field that affects the
    // picture must be compared here too. busy is not painted, but the accessible label reads it.
    return a.day == b.day && a.inMonth == b.inMonth && a.isToday == b.isToday && a.isFocus == b.isFocus &&
           a.dimOutside == b.dimOutside && a.colors == b.colors && a.busy == b.busy && a.rowMin == b.rowMin &&
           a.exact == b.exact;
}

} // namespace tessel::calendar
