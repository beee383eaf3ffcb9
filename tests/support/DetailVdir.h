#pragma once

#include <QString>

namespace tessel::test {

// A calendar of its own for the event card's tests, written beside VdirFixture's tree (whose files
// stay as they are): "ann.lee@example.com/details/", displayname "Details". Times in March 2026;
// tests set TZ to Europe/Berlin.
//
//   guests.ics      5 Mar 10:00–11:00 Berlin, organised by bo@ (no name), one attendee per PARTSTAT
//                   (ACCEPTED, DECLINED, TENTATIVE, NEEDS-ACTION, DELEGATED, COMPLETED, IN-PROCESS)
//                   and one without PARTSTAT; Ann accepted
//   alarms.ics      6 Mar 10:00–11:00 Berlin: alarms 10 minutes before, at 08:00Z that day, 15 minutes
//                   before the end (RELATED=END), 5 minutes after the start, 1 day before
//   fortnight.ics   weekly from Mon 2 Mar 14:00 Berlin, INTERVAL=2, UNTIL 31 Mar 21:59:59Z
//   free.ics        TRANSP:TRANSPARENT               (free)
//   tentative.ics   X-MICROSOFT-CDO-BUSYSTATUS:TENTATIVE, TRANSP:TRANSPARENT (tentative)
//   away.ics        X-MICROSOFT-CDO-BUSYSTATUS:OOF  (out of office)
//   busyfree.ics    X-MICROSOFT-CDO-BUSYSTATUS:FREE, TRANSP:OPAQUE (busy: TRANSP decides)
//   office.ics      12 Mar 09:00–10:00 in the custom VTIMEZONE "Office Time" (UTC+05:30)
class DetailVdir
{
public:
    // Writes the calendar under `root` (the calendar root); false when a file could not be written.
    static bool install(const QString &root);
};

} // namespace tessel::test
