#pragma once

#include "platform/DynamicColor.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QRectF>

namespace tessel::calendar {

// The marks the week and day grid lays under and over its day columns: the tint behind a day
// (today, the focused day, weekends) and the geometry of the now line in its two styles. Pure
// functions of their inputs (the locale decides weekends); main thread.
namespace GridMarks {
inline constexpr double nowDot = 9;
inline constexpr double nowBar = 2;
inline constexpr double nowFaintOpacity = 0.55;

// Whether the locale counts the day as weekend: a day that is not one of its working days.
[[nodiscard]] bool isWeekend(const QDate &day);
// Today 0.7 of the soft accent; in wide mode a focused day that is not today 0.32; with
// "grid.shadeWeekends" a weekend day the ink at 0.06; else clear.
[[nodiscard]] DynamicColor dayTint(const QDate &date, const QDate &today, const QDate &focus, bool fitHours,
                                   bool shadeWeekends);

// Where the now line stands over the shown days, in the hour area's coordinates (row 0 at y 0).
struct NowLine
{
    bool shown = false; // false when no shown day is today
    int index = -1;     // today's column among the shown days
    double y = 0;
    QRectF dot;   // the 9-point circle
    QRectF bar;   // the 2-point bar to 4 points short of the column's right edge
    QRectF faint; // "week" style: the 1-point line across every shown day
    QRectF label; // "week" style: the time label's frame in the gutter
    bool week = false;
    bool operator==(const NowLine &) const = default;
};
[[nodiscard]] NowLine nowLine(const QList<QDate> &days, double columnWidth, double hourH, const QDateTime &t,
                              bool weekStyle, double gutter);
} // namespace GridMarks

} // namespace tessel::calendar
