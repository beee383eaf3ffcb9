#pragma once

#include "calendar/store/CalendarWriter.h"
#include "calendar/store/EventStore.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <ctime>
#include <libical/ical.h>

namespace tessel::test {

using calendar::CalendarRef;
using calendar::EventRecord;
using calendar::EventStore;

// The sheets' tests' world: a TempHome with VdirFixture's tree (read-only "Team", weekly "Standup")
// and a calendar of their own beside it, "Plans", holding a daily series, an event with alarms 15 and
// 5 minutes before, a tentative event and an event in a zone of the file's own; and two calendars
// whose titles differ only in their first letter's case. Times in March 2026, Berlin.
struct SheetWorld
{
    static constexpr const char *planFolder = "/ann.lee@example.com/plans/";

    static constexpr const char *daily = R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Other Program//EN
BEGIN:VEVENT
UID:water@example.com
DTSTAMP:20260101T000000Z
DTSTART;TZID=Europe/Berlin:20260302T080000
DTEND;TZID=Europe/Berlin:20260302T081500
RRULE:FREQ=DAILY;COUNT=30
SUMMARY:Water plants
X-KEEP-DAILY:yes
END:VEVENT
END:VCALENDAR
)";

    static constexpr const char *alarms = R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Other Program//EN
BEGIN:VEVENT
UID:dentist@example.com
DTSTAMP:20260101T000000Z
DTSTART;TZID=Europe/Berlin:20260311T100000
DTEND;TZID=Europe/Berlin:20260311T110000
SUMMARY:Dentist
LOCATION:Main St 4
ORGANIZER;CN=Ann Lee:mailto:ann.lee@example.com
ATTENDEE;CN=Ann Lee;PARTSTAT=ACCEPTED:mailto:ann.lee@example.com
ATTENDEE;CN=Dr Bo;PARTSTAT=ACCEPTED:mailto:dr.bo@example.com
X-KEEP-ALARMS:yes
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:First
TRIGGER:-PT15M
X-ALARM-MARK:first
END:VALARM
BEGIN:VALARM
ACTION:AUDIO
TRIGGER:-PT5M
END:VALARM
END:VEVENT
END:VCALENDAR
)";

    static constexpr const char *tentative = R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Other Program//EN
BEGIN:VEVENT
UID:drinks@example.com
DTSTAMP:20260101T000000Z
DTSTART;TZID=Europe/Berlin:20260312T180000
DTEND;TZID=Europe/Berlin:20260312T190000
SUMMARY:Maybe drinks
X-MICROSOFT-CDO-BUSYSTATUS:TENTATIVE
END:VEVENT
END:VCALENDAR
)";

    static constexpr const char *custom = R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Other Program//EN
BEGIN:VTIMEZONE
TZID:Custom/Lima Office
BEGIN:STANDARD
DTSTART:19700101T000000
TZOFFSETFROM:-0500
TZOFFSETTO:-0500
TZNAME:LOF
END:STANDARD
END:VTIMEZONE
BEGIN:VEVENT
UID:lima@example.com
DTSTAMP:20260101T000000Z
DTSTART;TZID=Custom/Lima Office:20260313T090000
DTEND;TZID=Custom/Lima Office:20260313T100000
SUMMARY:Call with Lima
END:VEVENT
END:VCALENDAR
)";

    TempHome home;
    QString root = EventStore::mainRoot();
    QString plans = root + QString::fromLatin1(planFolder);
    bool ok = false;

    SheetWorld()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        ok = VdirFixture::install(root);
        ok &= VdirFixture::write(plans + QStringLiteral("displayname"), "Plans\n");
        ok &= VdirFixture::write(plans + QStringLiteral("color"), "#34C759\n");
        ok &= VdirFixture::write(plans + QStringLiteral("daily.ics"), daily);
        ok &= VdirFixture::write(plans + QStringLiteral("alarms.ics"), alarms);
        ok &= VdirFixture::write(plans + QStringLiteral("tentative.ics"), tentative);
        ok &= VdirFixture::write(plans + QStringLiteral("custom.ics"), custom);
        ok &=
            VdirFixture::write(root + QStringLiteral("/ann.lee@example.com/lower/displayname"), "errands\n");
        ok &=
            VdirFixture::write(root + QStringLiteral("/ann.lee@example.com/upper/displayname"), "Errands\n");
    }

    [[nodiscard]] QString plansFile(const QString &name) const { return plans + name; }
    [[nodiscard]] QByteArray read(const QString &path) const { return VdirFixture::read(path); }

    // What a sheet test sets before each case: Berlin time, and a calendar writer that really writes (no
    // launch switch makes it a test run); `endCase` gives the writer back the process's own switches.
    static void startCase()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        calendar::CalendarWriter::setLaunchArguments(QStringList{});
    }
    static void endCase() { calendar::CalendarWriter::setLaunchArguments(std::nullopt); }

    // Every file of the tree and its digest: what "nothing was written" compares.
    [[nodiscard]] QMap<QString, QByteArray> digest() const
    {
        QMap<QString, QByteArray> out;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            out.insert(path, QCryptographicHash::hash(VdirFixture::read(path), QCryptographicHash::Sha256));
        }
        return out;
    }

    static CalendarRef calendarTitled(const EventStore &store, const QString &title)
    {
        for (const CalendarRef &c : store.calendars())
            if (c.title == title) return c;
        return {};
    }

    // The first instance titled so in March 2026 (starting at `at` when given).
    static EventRecord eventTitled(const EventStore &store, const QString &title, const QDateTime &at = {})
    {
        const QTimeZone berlin("Europe/Berlin");
        for (const EventRecord &r :
             store.events(QDate(2026, 2, 20).startOfDay(berlin), QDate(2026, 12, 31).startOfDay(berlin))) {
            if (r.title.trimmed() == title && (!at.isValid() || r.start == at)) return r;
        }
        return {};
    }
};

} // namespace tessel::test
