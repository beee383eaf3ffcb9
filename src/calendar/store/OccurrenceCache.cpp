#include "calendar/store/OccurrenceCache.h"

namespace tessel::calendar {

void OccurrenceCache::remember(const OccurrenceList &list, const QStringList &ids, const DaySpans &spans)
{
    // The same fetch again (the loader shares an unchanged answer): nothing to file.
    if (m_spans == spans && m_lastIDs == ids && m_lastList.sameAs(list)) return;
    m_lastList = list;
    m_lastIDs = ids;
    if (m_spans != spans) {
        m_byCalendar.clear();
        m_spans = spans;
    }
    // Filing shares the list: a reload files ten thousand occurrences often and reads them rarely.
    for (const QString &id : ids)
        m_byCalendar.insert(id, list);
}

std::optional<QList<Occurrence>> OccurrenceCache::of(const QStringList &ids) const
{
    for (const QString &id : ids)
        if (!m_byCalendar.contains(id)) return std::nullopt;
    QList<Occurrence> list;
    for (const QString &id : ids) {
        const OccurrenceList fetched = m_byCalendar.value(id);
        for (const Occurrence &o : fetched)
            if (o.calendarID == id) list.append(o);
    }
    sortInOccurrenceOrder(list);
    return list;
}

bool OccurrenceCache::firstWarmingOf(const DaySpans &spans)
{
    if (m_warmed == spans) return false;
    m_warmed = spans;
    return true;
}

} // namespace tessel::calendar
