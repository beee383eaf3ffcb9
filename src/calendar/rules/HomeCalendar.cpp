/*
 * Steps and compares dates by the wall clock of one time zone, with weeks that open on a chosen
 * weekday. Each step first moves the date into that zone, so an added day is a calendar day and
 * not 24 hours, and an invalid result becomes none. Day keys and day starts are left to `Agenda`,
 * given the same zone.
 */
#include "calendar/rules/HomeCalendar.h"

#include "calendar/rules/Agenda.h"

#include <QLocale>

namespace tessel::calendar {

namespace {
std::optional<QDateTime> homeValid(const QDateTime &date)
{
    if (!date.isValid()) return std::nullopt;
    return date;
}
} // namespace

HomeCalendar HomeCalendar::current(qint64 weekStart)
{
    HomeCalendar cal;
    if (weekStart >= 1 && weekStart <= 7) {
        cal.firstWeekday = int(weekStart);
    } else {
        // Qt counts Monday 1 … Sunday 7; the preference counts Sunday 1 … Saturday 7.
        cal.firstWeekday = int(QLocale().firstDayOfWeek()) % 7 + 1;
    }
    return cal;
}

Qt::DayOfWeek HomeCalendar::firstDayOfWeek() const
{
    // Sunday 1 gives 6 % 7 + 1 = 7, Monday 2 gives 7 % 7 + 1 = 1, Saturday 7 gives 12 % 7 + 1 = 6.
    return Qt::DayOfWeek((firstWeekday + 5) % 7 + 1);
}

QString HomeCalendar::key(const QDateTime &date) const
{
    return Agenda::key(date, zone);
}

QDateTime HomeCalendar::startOfDay(const QDateTime &date) const
{
    return Agenda::startOfDay(date, zone);
}

bool HomeCalendar::sameDay(const QDateTime &a, const QDateTime &b) const
{
    return a.toTimeZone(zone).date() == b.toTimeZone(zone).date();
}

std::optional<QDateTime> HomeCalendar::addDays(const QDateTime &date, qint64 days) const
{
    return homeValid(date.toTimeZone(zone).addDays(days));
}

std::optional<QDateTime> HomeCalendar::addMonths(const QDateTime &date, int months) const
{
    return homeValid(date.toTimeZone(zone).addMonths(months));
}

std::optional<QDateTime> HomeCalendar::addYears(const QDateTime &date, int years) const
{
    return homeValid(date.toTimeZone(zone).addYears(years));
}

std::optional<QDateTime> HomeCalendar::startOfWeek(const QDateTime &date) const
{
    const QDate day = date.toTimeZone(zone).date();
    if (!day.isValid()) return std::nullopt;
    // Adding 7 keeps the remainder from going negative: a Wednesday (3) in a week that opens on
    // Sunday (7) goes 3 days back.
    const int back = (day.dayOfWeek() - int(firstDayOfWeek()) + 7) % 7;
    return homeValid(day.addDays(-back).startOfDay(zone));
}

} // namespace tessel::calendar
