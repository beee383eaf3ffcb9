/*
 * Holds calendar files as text and writes them out as a small tree. Two are complete files that
 * tests can also reach by name; the others are only the lines of one event, which
 * vdirFixtureCalendar() wraps before install() hands them to write(). install() puts every file in
 * its folder and reports one result for all of them.
 */
#include "support/VdirFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessel::test {

// The two spaces before "Lunch" are part of the value, so a program that trims the summary when it
// saves changes the file.
const char *const VdirFixture::lunch = R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Other Program//EN
X-WR-CALNAME:kept
BEGIN:VEVENT
UID:lunch-1@example.com
DTSTAMP:20260101T000000Z
DTSTART;TZID=Europe/Berlin:20260305T120000
DTEND;TZID=Europe/Berlin:20260305T130000
SUMMARY:  Lunch
LOCATION:Canteen
DESCRIPTION:Bring the notes
URL:https://example.com/lunch
X-OTHER-PROGRAM-COLOR:purple
X-OTHER-PROGRAM-FLAGS;X-PARAM=1:a,b
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:Reminder
TRIGGER:-PT10M
END:VALARM
END:VEVENT
END:VCALENDAR
)";

// The six weekly starts are 2, 9, 16, 23 and 30 March and 6 April. EXDATE takes out the 16th,
// which still counts towards COUNT, and the second event replaces the 23rd through the same UID
// and its RECURRENCE-ID, so five remain. 09:00 in Berlin is 08:00Z up to the 23rd and 07:00Z from
// the 30th.
const char *const VdirFixture::standup = R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Other Program//EN
BEGIN:VEVENT
UID:standup@example.com
DTSTAMP:20260101T000000Z
DTSTART;TZID=Europe/Berlin:20260302T090000
DTEND;TZID=Europe/Berlin:20260302T091500
RRULE:FREQ=WEEKLY;COUNT=6
EXDATE;TZID=Europe/Berlin:20260316T090000
SUMMARY:Standup
X-KEEP-SERIES:yes
END:VEVENT
BEGIN:VEVENT
UID:standup@example.com
DTSTAMP:20260101T000000Z
RECURRENCE-ID;TZID=Europe/Berlin:20260323T090000
DTSTART;TZID=Europe/Berlin:20260324T100000
DTEND;TZID=Europe/Berlin:20260324T101500
SUMMARY:Standup (moved)
X-KEEP-OVERRIDE:yes
END:VEVENT
END:VCALENDAR
)";

namespace {
// One VEVENT's lines wrapped in the calendar object every file of the tree uses.
QByteArray vdirFixtureCalendar(const char *eventLines)
{
    // eventLines must end with a line break, or END:VEVENT would run into the last property.
    return QByteArrayLiteral("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Other Program//EN\nBEGIN:VEVENT\n") +
           eventLines + QByteArrayLiteral("END:VEVENT\nEND:VCALENDAR\n");
}

// Ann's address is written in other letter case than her account folder, and so is its MAILTO
// scheme; finding her answer here takes a comparison that ignores case.
const char *const inviteEvent = R"(UID:invite@example.com
DTSTAMP:20260101T000000Z
DTSTART:20260306T150000Z
DTEND:20260306T160000Z
SUMMARY:Design review
ORGANIZER;CN=Bo Smith:mailto:bo@example.com
ATTENDEE;CN=Bo Smith;PARTSTAT=ACCEPTED:mailto:bo@example.com
ATTENDEE;CN=Ann Lee;PARTSTAT=NEEDS-ACTION:MAILTO:Ann.Lee@Example.com
)";

const char *const declinedEvent = R"(UID:declined@example.com
DTSTAMP:20260101T000000Z
DTSTART:20260306T170000Z
DTEND:20260306T180000Z
SUMMARY:Pitch
ORGANIZER;CN=Bo Smith:mailto:bo@example.com
ATTENDEE;CN=Ann Lee;PARTSTAT=DECLINED:mailto:ann.lee@example.com
)";

const char *const cancelledEvent = R"(UID:cancelled@example.com
DTSTAMP:20260101T000000Z
DTSTART:20260307T100000Z
DTEND:20260307T110000Z
SUMMARY:Old plan
STATUS:CANCELLED
)";

// With neither a Z nor a TZID, the times mean 08:00 wherever they are read; under Europe/Berlin
// that is 07:00Z.
const char *const floatingEvent = R"(UID:floating@example.com
DTSTAMP:20260101T000000Z
DTSTART:20260307T080000
DTEND:20260307T090000
SUMMARY:Run
)";

const char *const summitEvent = R"(UID:summit@example.com
DTSTAMP:20260101T000000Z
DTSTART;VALUE=DATE:20260309
DTEND;VALUE=DATE:20260312
SUMMARY:Summit
)";

const char *const reviewEvent = R"(UID:review@example.com
DTSTAMP:20260101T000000Z
DTSTART:20260310T140000Z
DTEND:20260310T150000Z
SUMMARY:Team review
)";
} // namespace

bool VdirFixture::write(const QString &path, const QByteArray &text)
{
    // The result is not looked at, because a folder that could not be made shows when the file in
    // it fails to open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(text) == text.size();
}

// A missing file and an empty one give the same empty result.
QByteArray VdirFixture::read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool VdirFixture::install(const QString &root)
{
    const QString work = root + QStringLiteral("/ann.lee@example.com/work/");
    const QString home = root + QStringLiteral("/ann.lee@example.com/home/");
    const QString team = root + QStringLiteral("/shared/team/");
    // &= does not stop at the first failure, so the remaining files are still written and the
    // result stays false.
    bool ok = true;
    ok &= write(work + QStringLiteral("displayname"), "Work\n");
    ok &= write(work + QStringLiteral("color"), "#0A84FFFF\n");
    ok &= write(work + QStringLiteral("lunch.ics"), lunch);
    ok &= write(work + QStringLiteral("standup.ics"), standup);
    ok &= write(work + QStringLiteral("invite.ics"), vdirFixtureCalendar(inviteEvent));
    ok &= write(work + QStringLiteral("declined.ics"), vdirFixtureCalendar(declinedEvent));
    ok &= write(work + QStringLiteral("cancelled.ics"), vdirFixtureCalendar(cancelledEvent));
    ok &= write(work + QStringLiteral("floating.ics"), vdirFixtureCalendar(floatingEvent));
    ok &= write(home + QStringLiteral("summit.ics"), vdirFixtureCalendar(summitEvent));
    // No line break at the end here, unlike the work calendar's name, so a reader meets both
    // forms.
    ok &= write(team + QStringLiteral("displayname"), "Team");
    ok &= write(team + QStringLiteral(".read-only"), "");
    ok &= write(team + QStringLiteral("review.ics"), vdirFixtureCalendar(reviewEvent));
    return ok;
}

} // namespace tessel::test
