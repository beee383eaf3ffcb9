/*
 * Pins process-wide settings and builds times and meetings on top of them, so pinClockWorld() has
 * to run, with a QGuiApplication in place, before clockWorldAt() can give times in the pinned
 * zone.
 */
#include "support/ClockWorld.h"

#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QTimeZone>

#include <ctime>

namespace tessel::test {

void pinClockWorld(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QFont font = QGuiApplication::font();
    font.setPointSizeF(13);
    QGuiApplication::setFont(font);
}

QDateTime clockWorldAt(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::systemTimeZone());
}

menubar::DayEvent clockWorldMeeting(const QString &title, const QDateTime &start)
{
    menubar::DayEvent e;
    // Meetings with equal titles also share an id.
    e.id = title;
    e.title = title;
    e.start = start;
    e.end = start.addSecs(1800);
    return e;
}

} // namespace tessel::test
