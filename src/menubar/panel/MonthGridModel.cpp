/*
 * Turns a point in time into the local calendar days that the month grid and week strip show. Each
 * function first reduces its input to a local `QDate`, does the arithmetic on dates, and converts
 * back with `startOfDay`. Whole dates keep the steps right across clock changes, when a day is not
 * 24 hours long.
 */
#include "menubar/panel/MonthGridModel.h"

#include <QLocale>

namespace tessel::menubar {

QDateTime MonthGridModel::startOfDay(const QDateTime &when)
{
    // `startOfDay` is used instead of a fixed 00:00, because in some zones a clock change skips
    // midnight and the day begins later.
    return when.toLocalTime().date().startOfDay();
}

QDateTime MonthGridModel::startOfMonth(const QDateTime &when)
{
    const QDate date = when.toLocalTime().date();
    const QDateTime first = QDate(date.year(), date.month(), 1).startOfDay();
    return first.isValid() ? first : startOfDay(when);
}

bool MonthGridModel::sameDay(const QDateTime &a, const QDateTime &b)
{
    return a.toLocalTime().date() == b.toLocalTime().date();
}

bool MonthGridModel::sameMonth(const QDateTime &a, const QDateTime &b)
{
    const QDate x = a.toLocalTime().date();
    const QDate y = b.toLocalTime().date();
    // The year counts too, or March of one year would match March of the next.
    return x.year() == y.year() && x.month() == y.month();
}

int MonthGridModel::firstWeekday()
{
    return int(QLocale().firstDayOfWeek());
}

QDateTime MonthGridModel::gridStart(const QDateTime &month)
{
    const QDateTime first = startOfMonth(month);
    // Adding 7 keeps the remainder from going negative. If the first is a Wednesday (3) and weeks
    // start on Sunday (7), this is (3 - 7 + 7) % 7 = 3 days back; if both are the same weekday it
    // is 0.
    const int back = (first.date().dayOfWeek() - firstWeekday() + 7) % 7;
    const QDateTime start = first.date().addDays(-back).startOfDay();
    return start.isValid() ? start : first;
}

QList<QDateTime> MonthGridModel::days(const QDateTime &month)
{
    const QDate start = gridStart(month).date();
    QList<QDateTime> out;
    out.reserve(gridDays);
    for (int i = 0; i < gridDays; ++i) {
        const QDateTime day = start.addDays(i).startOfDay();
        // A day without a valid start is left out, so callers must not count on exactly `gridDays`
        // entries.
        if (day.isValid()) out.append(day);
    }
    return out;
}

QList<QDateTime> MonthGridModel::weekOf(const QDateTime &day)
{
    const QDate date = day.toLocalTime().date();
    const int back = (date.dayOfWeek() - firstWeekday() + 7) % 7;
    const QDate start = date.addDays(-back);
    QList<QDateTime> out;
    for (int i = 0; i < 7; ++i) {
        const QDateTime d = start.addDays(i).startOfDay();
        if (d.isValid()) out.append(d);
    }
    return out;
}

QDateTime MonthGridModel::addDays(const QDateTime &day, int days)
{
    return day.toLocalTime().date().addDays(days).startOfDay();
}

} // namespace tessel::menubar
