#pragma once

#include <QDateTime>
#include <QList>

namespace tessel::menubar {

// The calendar arithmetic of the panel's month card and week strip: the six-week grid of a month,
// the first instant of a month and of a day, and the week that holds a day. Dates are read in the
// system's time zone and the first weekday of the default locale, both taken afresh at each call, so a
// change of either shows at the next redraw. Pure functions; any thread.
class MonthGridModel
{
public:
    static constexpr int gridDays = 42;

    // The first instant of the day that holds `when`, in local time.
    [[nodiscard]] static QDateTime startOfDay(const QDateTime &when);
    // The first instant of the month that holds `when`; the start of its day when the month's first
    // day has no first instant.
    [[nodiscard]] static QDateTime startOfMonth(const QDateTime &when);
    [[nodiscard]] static bool sameDay(const QDateTime &a, const QDateTime &b);
    [[nodiscard]] static bool sameMonth(const QDateTime &a, const QDateTime &b);
    // The default locale's first weekday as 1 (Monday) ... 7 (Sunday).
    [[nodiscard]] static int firstWeekday();
    // The first day the grid shows: the first weekday on or before the first of the month.
    [[nodiscard]] static QDateTime gridStart(const QDateTime &month);
    // gridStart plus 0 ... 41 days.
    [[nodiscard]] static QList<QDateTime> days(const QDateTime &month);
    // The seven days of the week (starting on the first weekday) that holds `day`.
    [[nodiscard]] static QList<QDateTime> weekOf(const QDateTime &day);
    // `day` moved by whole calendar days, at the start of that day.
    [[nodiscard]] static QDateTime addDays(const QDateTime &day, int days);
};

} // namespace tessel::menubar
