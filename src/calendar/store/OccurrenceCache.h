#pragma once

#include "calendar/model/Occurrence.h"
#include "calendar/model/OccurrenceList.h"
#include "calendar/store/DaySpans.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

namespace tessel::calendar {

// The calendar store's last fetched occurrences per calendar for its loaded days, so that showing or
// hiding a calendar can be drawn at once before its reload lands. Holds the lists of one set of
// spans at a time: a list for other spans starts it afresh. Owned by a `CalendarStore`; main thread.
class OccurrenceCache
{
public:
    // Keeps `list` as the whole of each calendar in `ids` for `spans`.
    void remember(const OccurrenceList &list, const QStringList &ids, const DaySpans &spans);
    [[nodiscard]] bool holds(const DaySpans &spans) const { return m_spans == spans; }
    // Every cached occurrence of the calendars `ids`, in occurrence order; none when one of them
    // has not been fetched for the window held.
    [[nodiscard]] std::optional<QList<Occurrence>> of(const QStringList &ids) const;
    // True the first time it is asked for `spans`: the calendars not shown are then fetched once
    // for those days, so that showing one later needs no wait.
    [[nodiscard]] bool firstWarmingOf(const DaySpans &spans);

private:
    // The list a calendar was last fetched in (shared, not copied); `of` picks its occurrences out.
    QHash<QString, OccurrenceList> m_byCalendar;
    std::optional<DaySpans> m_spans;
    std::optional<DaySpans> m_warmed;
    OccurrenceList m_lastList; // the last list filed, and for which calendars
    QStringList m_lastIDs;
};

} // namespace tessel::calendar
