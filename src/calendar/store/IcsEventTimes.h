#pragma once

#include "calendar/model/EventRecord.h"
#include "calendar/store/IcsSeries.h"

#include <libical/ical.h>

namespace tessel::calendar {

// How an edit writes an event's start and end into its VEVENT, and where a series' own times go when
// the series moves. A wall clock that a change back shows twice names its first pass (RFC 5545), in a
// zone as on the floating clock, so an instant in the second pass is written in UTC; a series repeats
// on its start's wall clock, so its master keeps that wall clock and the one instance meant for the
// second pass is an override of it. Plain functions on libical values the caller owns, under the
// caller's libical lock.
namespace IcsEventTimes {
// Writes the record's start and end into `event`, a VEVENT of `vcalendar`: DTSTART, and DTEND, or
// the DURATION the component has where it still gives the end (its days stay nominal for each instance
// of a series). A zone the component already names keeps the TZID it is written with (a file's own
// VTIMEZONE, a Windows name); a zone named is given its VTIMEZONE. A floating start and end are both
// floating or both UTC (RFC 5545), but for a master's, whose start stays floating and whose length is
// then a DURATION. A master (RRULE or RDATE) whose start falls in a second pass keeps its wall
// clock and its length: see `placeFirstInstance`.
void write(icalcomponent *vcalendar, icalcomponent *event, const EventRecord &record);
// Once `master` holds all of the record's fields: when its start reads other than the record's (its
// wall clock names the first pass, the record means the second), `vcalendar` gets the override that
// puts that first instance at the record's times.
void placeFirstInstance(icalcomponent *vcalendar, icalcomponent *master, const EventRecord &record);
// The start a master written for `record` names (`was`: its start as it stands): the record's
// start on the wall clock of the zone it asks for, or its date for an all-day event.
[[nodiscard]] IcsTime seriesStart(const EventRecord &record, const IcsTime &was);
// The zone a record read from a start written as `t` names, as the series reader names it: the zone's
// id, "UTC", or none for a floating time or a date.
[[nodiscard]] std::optional<QString> zoneOf(const IcsTime &t);
// A copy of `master` for its instance scheduled at `scheduled` (as the master writes its start): an
// override (RECURRENCE-ID) without the master's rules, owned by the caller.
[[nodiscard]] icalcomponent *instanceOf(icalcomponent *master, const IcsTime &scheduled);

// Where a series' own times (EXDATE, RDATE, the RECURRENCE-ID of its overrides) go when its instance at
// `from` moves to `to`, the start its master then writes: each keeps its distance from the moved
// instance on the series' wall clock (`clock`, the master's start before the move), so it names the
// same instance of the rule after the move, whatever changes of offset lie between.
class Shift
{
public:
    Shift() = default; // moves nothing
    Shift(const IcsTime &clock, const QDateTime &from, const IcsTime &to);
    [[nodiscard]] QDateTime operator()(const QDateTime &at) const;

private:
    IcsTime m_clock;
    IcsTime m_from;
    IcsTime m_to;
};
} // namespace IcsEventTimes

} // namespace tessel::calendar
