#pragma once

// Small worlds for the calendar window's meeting notifications: a time zone for one test, and event
// files written into a vdir calendar of the account "ann.lee@example.com" (the user) under the
// current TempHome.

#include "calendar/store/EventStore.h"
#include "support/VdirFixture.h"

#include <QByteArray>
#include <QString>

#include <ctime>

namespace tessel::test {

// Sets TZ (and the C library's reading of it) for one scope.
class AlertsZone
{
public:
    explicit AlertsZone(const QByteArray &zone)
        : m_old(qgetenv("TZ")), m_wasSet(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~AlertsZone()
    {
        if (m_wasSet)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    AlertsZone(const AlertsZone &) = delete;
    AlertsZone &operator=(const AlertsZone &) = delete;

private:
    QByteArray m_old;
    bool m_wasSet;
};

inline QString alertsCalendarFolder(const QString &calendar)
{
    return calendar::EventStore::mainRoot() + QStringLiteral("/ann.lee@example.com/") + calendar +
           QLatin1Char('/');
}

// One VEVENT (its lines, without BEGIN and END) as a calendar file.
inline QByteArray alertsCalendarFile(const QByteArray &eventLines)
{
    return QByteArrayLiteral("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Tests//EN\nBEGIN:VEVENT\n") +
           eventLines + QByteArrayLiteral("END:VEVENT\nEND:VCALENDAR\n");
}

// Writes the calendar's display name and one event file; false when a file could not be written.
inline bool writeAlertsEvent(const QString &calendar, const QString &displayName, const QString &file,
                             const QByteArray &eventLines)
{
    const QString folder = alertsCalendarFolder(calendar);
    return VdirFixture::write(folder + QStringLiteral("displayname"), displayName.toUtf8()) &&
           VdirFixture::write(folder + file, alertsCalendarFile(eventLines));
}

} // namespace tessel::test
