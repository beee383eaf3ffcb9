#pragma once

#include "calendar/model/Occurrence.h"
#include "calendar/model/OccurrenceList.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

namespace tessel::calendar {

// The day strip's small pictures of each day: up to three colour bars for all-day and multi-day
// events, and one mark per single-day timed event on a band that runs from 07:00 to 22:00. Built in
// one pass over the loaded occurrences whenever the agenda is rebuilt in the day-strip mode, so a
// strip cell only looks its day up. Pure; any thread.
class Ticks
{
public:
    static constexpr double dayStartHour = 7;
    static constexpr double dayEndHour = 22;
    // The shortest mark, as a share of the band, and the most bars a day shows.
    static constexpr double minimumLength = 0.05;
    static constexpr int maxBars = 3;
    // How many days one long event may mark.
    static constexpr int maxBarDays = 62;
    // The most marks one day keeps: more would not show on a picture a few dozen points high.
    static constexpr int maxMarks = 48;

    // One timed event on the band: its colour, its start and end as shares of the band (0…1), its
    // lane (1 when it overlaps an earlier lane-0 mark of the day) and whether the answer is maybe.
    struct Mark
    {
        quint32 color = 0;
        double from = 0;
        double to = 0;
        int lane = 0;
        bool tentative = false;
        bool operator==(const Mark &) const = default;
    };

    // One day's picture: the colours of the all-day and multi-day events that touch it (at most
    // three, in the order met), the marks of its timed events (each look once, at most `maxMarks`, in
    // the order met), and how many events touch it.
    struct Day
    {
        QList<quint32> bars;
        QList<Mark> marks;
        int count = 0;
        bool operator==(const Day &) const = default;
    };

    // Day key ("%04d%02d%02d" in `cal`) to picture, over the occurrences in the order given.
    // Canceled events never count; declined ones only with `showDeclined`.
    [[nodiscard]] static QHash<QString, Day> build(const OccurrenceList &occurrences, const QTimeZone &cal,
                                                   bool showDeclined);
};

} // namespace tessel::calendar
