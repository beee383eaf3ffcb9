#pragma once

#include <QByteArray>
#include <QString>

namespace tessel::test {

// A small vdir tree of iCalendar files for event-store tests, copied into the current TempHome's
// calendar root ($XDG_DATA_HOME/tessel-calendar/calendars). Times sit in March 2026 around the
// Europe/Berlin change to summer time (29 March); tests set TZ to Europe/Berlin.
//
//   ann.lee@example.com/           an account named by an address (the user)
//     work/  displayname "Work", color "#0A84FFFF"
//       lunch.ics      one-off, 5 Mar 12:00–13:00 Berlin, X- and unknown properties, a VALARM
//       standup.ics    weekly Monday 09:00 Berlin from 2 Mar, COUNT=6, EXDATE 16 Mar,
//                      the 23 Mar instance moved to Tue 24 Mar 10:00
//       invite.ics     6 Mar 15:00Z, organised by bo@, Ann NEEDS-ACTION
//       declined.ics   6 Mar 17:00Z, Ann DECLINED
//       cancelled.ics  7 Mar 10:00Z, STATUS:CANCELLED
//       floating.ics   7 Mar 08:00 floating
//     home/  no displayname, no colour
//       summit.ics     all-day Mon 9 Mar – Thu 12 Mar exclusive (three days)
//   shared/
//     team/  displayname "Team", read-only marker
//       review.ics     one-off 10 Mar 14:00Z
class VdirFixture
{
public:
    // Writes the tree under `root` (the calendar root); returns false when a file could not be written.
    static bool install(const QString &root);
    // Writes one file, making its folders.
    static bool write(const QString &path, const QByteArray &text);
    [[nodiscard]] static QByteArray read(const QString &path);

    static const char *const lunch;
    static const char *const standup;
};

} // namespace tessel::test
