#pragma once

#include "calendar/model/Occurrence.h"
#include "calendar/model/OccurrenceList.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>
#include <utility>

namespace tessel::calendar {

// The calendar store's last fetched occurrences per calendar for one window, so that showing or
// hiding a calendar can be drawn at once before its reload lands. Holds one window at a time: a list
// for another window starts it afresh. Owned by a `CalendarStore`; main thread.
class OccurrenceCache
{
public:
    using Range = std::pair<QDateTime, QDateTime>;

    // Keeps `list` as the whole of each calendar in `ids` for `range`.
    void remember(const OccurrenceList &list, const QStringList &ids, const Range &range);
    [[nodiscard]] bool holds(const Range &range) const { return m_range == range; }
    // Every cached occurrence of the calendars `ids`, in occurrence order; none when one of them
    // has not been fetched for the window held.
    [[nodiscard]] std::optional<QList<Occurrence>> of(const QStringList &ids) const;
    // True the first time it is asked for `range`: the calendars not shown are then fetched once
    // for that window, so that showing one later needs no wait.
    [[nodiscard]] bool firstWarmingOf(const Range &range);

private:
    // The list a calendar was last fetched in (shared, not copied); `of` picks its occurrences out.
    QHash<QString, OccurrenceList> m_byCalendar;
    std::optional<Range> m_range;
    std::optional<Range> m_warmed;
    OccurrenceList m_lastList; // the last list filed, and for which calendars
    QStringList m_lastIDs;
};

} // namespace tessel::calendar
