/*
 * Writes a fixed set of events into a GridStoreWorld, so that tests and pictures share one known
 * week. addScene turns each short call into a GridEvent and hands it to world.add, which writes a
 * file, so it belongs before the world's first store() call or a reload(). Times are local wall
 * times, so the process's zone must be set first. Tests look events up by title and day, and one
 * by the file named after its uid, so a change to either here reaches them.
 */
#pragma once

// One week of events that shows every look of the week and day grid: lanes of three, a tentative,
// an optional, a declined and a canceled event, an overnight event, places, and all-day bars that
// overflow on Saturday. The week runs Monday 9 to Sunday 15 March 2026; "now" is Wednesday 11 at
// 10:20.

#include "GridStoreWorld.h"
#include "GridTestWorld.h"

namespace gridtest {

inline QDateTime sceneNow()
{
    return at(2026, 3, 11, 10, 20);
}

inline void addScene(GridStoreWorld &world)
{
    const auto add = [&](const QString &uid, const QString &title, const QDateTime &s, const QDateTime &e,
                         const QString &calendar = QStringLiteral("work"), const QString &partstat = {},
                         const QString &location = {}, bool cancelled = false) {
        world.add(GridEvent{uid, title, s, e, false, calendar, partstat, cancelled, location});
    };
    // iCalendar's DTEND is exclusive, so the last day given here is moved on by one: Conference, 9
    // to 11 March, is written with an end of 12 March.
    const auto allDay = [&](const QString &uid, const QString &title, const QDate &first,
                            const QDate &lastIncl, const QString &calendar = QStringLiteral("home")) {
        world.add(
            GridEvent{uid, title, first.startOfDay(), lastIncl.addDays(1).startOfDay(), true, calendar});
    };
    add("standup9", "Standup", at(2026, 3, 9, 9), at(2026, 3, 9, 9, 15));
    // The doubled backslash puts iCalendar's own newline escape into the file, as add() writes
    // text raw.
    add("review", "Design review", at(2026, 3, 9, 10), at(2026, 3, 9, 11, 30), "work", {},
        "Room 4\\nSpringfield, USA");
    add("lunch", "Lunch with Ana", at(2026, 3, 9, 12), at(2026, 3, 9, 13), "home", {}, "Cafe Kranzler");
    // Three lanes: at 09:30 this event, 1:1 Sam and Interview all run, while Focus time at 11:00
    // overlaps this one alone.
    add("planning", "Quarter planning", at(2026, 3, 10, 9), at(2026, 3, 10, 12));
    add("oneone", "1:1 Sam", at(2026, 3, 10, 9), at(2026, 3, 10, 10));
    add("interview", "Interview", at(2026, 3, 10, 9, 30), at(2026, 3, 10, 10, 30));
    add("focus", "Focus time", at(2026, 3, 10, 11), at(2026, 3, 10, 11, 30));
    add("retro", "Retro", at(2026, 3, 11, 9), at(2026, 3, 11, 10));
    add("cancelled", "Vendor call", at(2026, 3, 11, 11), at(2026, 3, 11, 11, 30), "work", {}, {}, true);
    add("tentative", "Budget sync", at(2026, 3, 11, 14), at(2026, 3, 11, 15), "work", "TENTATIVE");
    add("bookclub", "Optional: Book club", at(2026, 3, 11, 16), at(2026, 3, 11, 17, 30));
    add("declined", "Launch party", at(2026, 3, 11, 18), at(2026, 3, 11, 19), "work", "DECLINED");
    add("deploy", "Late deploy", at(2026, 3, 12, 22), at(2026, 3, 13, 2));
    add("gym", "Gym", at(2026, 3, 13, 7), at(2026, 3, 13, 8), "optional");
    add("brunch", "Brunch", at(2026, 3, 14, 11), at(2026, 3, 14, 12, 30), "home", {}, "Markthalle Neun");
    add("standup16", "Standup", at(2026, 3, 16, 9), at(2026, 3, 16, 9, 15));
    allDay("conference", "Conference", QDate(2026, 3, 9), QDate(2026, 3, 11), "work");
    allDay("holiday", "Holiday", QDate(2026, 3, 12), QDate(2026, 3, 12));
    allDay("trip", "Trip to the coast", QDate(2026, 3, 14), QDate(2026, 3, 15));
    allDay("birthday", "Mia's birthday", QDate(2026, 3, 14), QDate(2026, 3, 14));
    allDay("market", "Flea market", QDate(2026, 3, 14), QDate(2026, 3, 14));
    allDay("cleanup", "Park cleanup", QDate(2026, 3, 14), QDate(2026, 3, 14));
}

} // namespace gridtest
