#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace tessel::calendar {

// The home view's calendar: the system's time zone, which cuts the days, and the first weekday,
// which the "week.start" preference sets when it is not 0 (1 is Sunday, 2 Monday … 7 Saturday),
// else the locale's own. Every date step of the home view goes through it: a step keeps the wall
// time of its date as far as the calendar allows (31 January plus a month is the end of February)
// and answers none where no such date exists. A plain value, made afresh wherever the preference
// may have changed; any thread.
struct HomeCalendar
{
    QTimeZone zone = QTimeZone::systemTimeZone();
    int firstWeekday = 1; // 1 Sunday … 7 Saturday

    // The calendar for a "week.start" value; out-of-range values keep the locale's first day.
    [[nodiscard]] static HomeCalendar current(qint64 weekStart);
    // The first weekday in Qt's numbering (Monday 1 … Sunday 7).
    [[nodiscard]] Qt::DayOfWeek firstDayOfWeek() const;

    // "%04d%02d%02d" of the date's day.
    [[nodiscard]] QString key(const QDateTime &date) const;
    [[nodiscard]] QDateTime startOfDay(const QDateTime &date) const;
    [[nodiscard]] bool sameDay(const QDateTime &a, const QDateTime &b) const;
    [[nodiscard]] std::optional<QDateTime> addDays(const QDateTime &date, qint64 days) const;
    [[nodiscard]] std::optional<QDateTime> addMonths(const QDateTime &date, int months) const;
    [[nodiscard]] std::optional<QDateTime> addYears(const QDateTime &date, int years) const;
    // The midnight that opens the week holding `date`.
    [[nodiscard]] std::optional<QDateTime> startOfWeek(const QDateTime &date) const;
};

} // namespace tessel::calendar
