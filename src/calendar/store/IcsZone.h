#pragma once

#include <QDate>
#include <QList>
#include <QTime>

#include <libical/ical.h>
#include <memory>

namespace tessel::calendar {

class IcsSteps;

// A time zone as a file's own VTIMEZONE defines it (for its TZID, the file's definition wins over a
// zone the system knows by that name): the offset before its first transition and each transition with the
// offset it starts, worked out once from the STANDARD and DAYLIGHT parts (DTSTART, RDATE and RRULE up to the
// year `lastYear`). Parts with fixed transitions (no RRULE) count as much as yearly ones. Made while a file
// is parsed; immutable after, so the times of one file share it across threads.
class IcsZone
{
public:
    static constexpr int lastYear = 2200;

    // The zone of a VTIMEZONE component; null when it has no part with a DTSTART and a TZOFFSETTO.
    // Each transition and each day a rule walks takes one of `steps`: past them, the zone keeps the
    // transitions it reached and the start of each part (`steps.overLimit()` says so).
    [[nodiscard]] static std::shared_ptr<const IcsZone> fromComponent(icalcomponent *vtimezone,
                                                                      IcsSteps &steps);

    // Seconds east of UTC at a wall clock of this zone (a wall clock that a transition skips or
    // repeats reads with the offset before the transition).
    [[nodiscard]] int offsetAtWall(const QDate &date, const QTime &time) const;
    // Seconds east of UTC at an instant, in seconds since 1970.
    [[nodiscard]] int offsetAtUtc(qint64 epochSecs) const;

private:
    struct Transition
    {
        qint64 utc = 0;  // the instant in UTC, seconds counted from the Julian epoch
        qint64 wall = 0; // the first wall clock that reads with `to`, seconds as `utc`
        int to = 0;
    };
    int m_first = 0; // the offset before every transition
    QList<Transition> m_transitions;
};

} // namespace tessel::calendar
