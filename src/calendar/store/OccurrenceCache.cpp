#include "calendar/store/OccurrenceCache.h"

namespace tessel::calendar {

void OccurrenceCache::remember(const QList<Occurrence> &list, const QStringList &ids, const Range &range)
{
    // The same fetch again (the loader shares an unchanged answer): nothing to file.
    if (m_range == range && m_lastIDs == ids && m_lastList.constData() == list.constData() &&
        m_lastList.size() == list.size())
        return;
    m_lastList = list;
    m_lastIDs = ids;
    if (m_range != range) {
        m_byCalendar.clear();
        m_range = range;
    }
    QHash<QString, QList<Occurrence>> groups;
    for (const Occurrence &o : list)
        groups[o.calendarID].append(o);
    for (const QString &id : ids)
        m_byCalendar.insert(id, groups.value(id));
}

std::optional<QList<Occurrence>> OccurrenceCache::of(const QStringList &ids) const
{
    for (const QString &id : ids)
        if (!m_byCalendar.contains(id)) return std::nullopt;
    QList<Occurrence> list;
    for (const QString &id : ids)
        list += m_byCalendar.value(id);
    sortInOccurrenceOrder(list);
    return list;
}

bool OccurrenceCache::firstWarmingOf(const Range &range)
{
    if (m_warmed == range) return false;
    m_warmed = range;
    return true;
}

} // namespace tessel::calendar
