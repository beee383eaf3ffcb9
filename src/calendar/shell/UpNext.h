#pragma once

#include "calendar/model/Occurrence.h"
#include "calendar/model/OccurrenceList.h"
#include "calendar/rules/HomeCalendar.h"

#include <QDateTime>
#include <QList>

namespace tessel::calendar {

class LocalInstants;

// The sidebar's coming fourteen days: for today and each of the next thirteen days, its all-day
// events and events of 24 hours or more (by title, character by character), and the shorter events
// that start on it (by start; today only those not yet ended at `now`). A shorter event that crosses
// midnight shows on its first day only; a long one on every day it touches. Cancelled events never
// show, declined ones only when shown. Pure; any thread.
struct UpNext
{
    struct Day
    {
        QDateTime day;
        QList<Occurrence> allDay;
        QList<Occurrence> timed;
        bool operator==(const Day &) const = default;
    };
    static constexpr int days = 14;
    static constexpr qint64 longSeconds = 86400;

    // Local times are read through `instants` when given (the sidebar keeps them from one list to the
    // next), else through a reading of its own.
    [[nodiscard]] static QList<Day> upcoming(const OccurrenceList &occurrences, const QDateTime &now,
                                             const HomeCalendar &cal, bool showDeclined,
                                             LocalInstants *instants = nullptr);
    // Until when `days`, made by `upcoming` at `now`, stay what `upcoming` gives over the same
    // occurrences: the end of the first of today's timed events to end, else the next day's start.
    // Time moving on changes nothing else; whether a row runs is the list's own affair.
    [[nodiscard]] static QDateTime holdsUntil(const QList<Day> &days, const QDateTime &now,
                                              const HomeCalendar &cal);
};

} // namespace tessel::calendar
