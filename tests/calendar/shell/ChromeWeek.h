// A week of sample events for pictures of the window's top bar, search sheet and sidebar, written
// into a home view test world.
#pragma once

#include "calendar/home/HomeWorld.h"

namespace tessel::test {

// A week of events around Wednesday 11 March 2026 at 10:30: a running meeting, an unanswered one, a
// trip of three days, two all-day pills and a few past ones for "Earlier".
inline void writeChromeWeek(const HomeWorld &world)
{
    const QString ann = QStringLiteral("ATTENDEE;CN=Ann Lee;PARTSTAT=%1:mailto:ann.lee@example.com\n"
                                       "ORGANIZER;CN=Bo Smith:mailto:bo@example.com\n");
    world.write({"past1", "Test plan review", berlin(2026, 3, 9, 9), berlin(2026, 3, 9, 10), false,
                 "LOCATION:Room 2\n"});
    world.write({"past2", "Load test", berlin(2026, 3, 10, 14), berlin(2026, 3, 10, 15)});
    world.write({"running", "Design review with the whole product team", berlin(2026, 3, 11, 10),
                 berlin(2026, 3, 11, 11), false, "LOCATION:Room 4\\nsecond floor\n" + ann.arg("ACCEPTED")});
    world.write({"tests", "Write the tests", berlin(2026, 3, 11, 15), berlin(2026, 3, 11, 16, 30)});
    world.write({"pending", "Quarterly planning", berlin(2026, 3, 12, 9), berlin(2026, 3, 12, 11), false,
                 "LOCATION:Hall A\n" + ann.arg("NEEDS-ACTION")});
    world.write({"trip", "Conference in Lisbon", berlin(2026, 3, 12), berlin(2026, 3, 15), true});
    world.write({"bday", "Zoe's birthday", berlin(2026, 3, 13), berlin(2026, 3, 14), true});
    world.write({"test-day", "Test day", berlin(2026, 3, 16, 13), berlin(2026, 3, 16, 14)});
}

} // namespace tessel::test
