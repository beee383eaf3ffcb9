#include "calendar/grids/GridDays.h"

#include "calendar/grids/GridLanes.h"

#include <algorithm>

namespace tessel::calendar {

namespace {
// A day longer than a calendar event would keep is not filed day by day.
constexpr qint64 gridDaysMostDays = 3700;
} // namespace

GridDays::GridDays(const OccurrenceList &occurrences, const QTimeZone &zone)
    : m_occurrences(occurrences), m_zone(zone)
{
    m_entries.reserve(size_t(occurrences.size()));
    for (int i = 0; i < occurrences.size(); ++i) {
        const Occurrence &o = occurrences[i];
        Entry e;
        e.start = o.start.toMSecsSinceEpoch();
        e.end = o.end.toMSecsSinceEpoch();
        e.allDay = o.isAllDay || e.end - e.start >= GridLanes::allDaySeconds * 1000;
        e.declined = o.declined;
        m_entries.push_back(e);
        const QDate first = QDateTime::fromMSecsSinceEpoch(e.start, zone).date();
        if (e.end <= e.start) {
            // A zero-length or inverted event belongs to the day of its start.
            m_byDay[first].append(i);
            continue;
        }
        // The last day it touches is the day of its last millisecond.
        const QDate last = QDateTime::fromMSecsSinceEpoch(e.end - 1, zone).date();
        const qint64 days = std::min(first.daysTo(last), gridDaysMostDays);
        for (qint64 d = 0; d <= days; ++d)
            m_byDay[first.addDays(d)].append(i);
    }
}

Occurrence GridDays::handedOut(int i) const
{
    Occurrence o = m_occurrences[i];
    const Entry &e = m_entries[size_t(i)];
    o.start = QDateTime::fromMSecsSinceEpoch(e.start, Qt::UTC);
    o.end = QDateTime::fromMSecsSinceEpoch(e.end, Qt::UTC);
    return o;
}

qint64 GridDays::dayStart(const QDate &day) const
{
    return day.startOfDay(m_zone).toMSecsSinceEpoch();
}

qint64 GridDays::dayEnd(const QDate &day) const
{
    const QDate next = day.addDays(1);
    return next.isValid() ? next.startOfDay(m_zone).toMSecsSinceEpoch() : dayStart(day);
}

QList<int> GridDays::timedIndexes(const QDate &day, bool showDeclined) const
{
    const auto it = m_byDay.constFind(day);
    if (it == m_byDay.cend()) return {};
    const qint64 begin = dayStart(day);
    const qint64 end = dayEnd(day);
    QList<int> kept;
    for (int i : *it) {
        const Entry &e = m_entries[size_t(i)];
        if (e.declined && !showDeclined) continue;
        if (e.allDay) continue;
        // Filed on its start's day already when zero-length; else it must overlap the half-open day.
        if (e.end > e.start && !(e.start < end && e.end > begin)) continue;
        kept.append(i);
    }
    // Events of the same start and end stand by id, not in the order a list happened to give them:
    // the cache, a reload and the feed order such events differently, and the same events must
    // keep their lanes whichever list shows them.
    std::stable_sort(kept.begin(), kept.end(), [this](int a, int b) {
        const Entry &x = m_entries[size_t(a)];
        const Entry &y = m_entries[size_t(b)];
        if (x.start != y.start) return x.start < y.start;
        if (x.end != y.end) return x.end > y.end;
        return m_occurrences[a].id < m_occurrences[b].id;
    });
    return kept;
}

QList<int> GridDays::allDayIndexes(const QDate &day, bool showDeclined) const
{
    const auto it = m_byDay.constFind(day);
    if (it == m_byDay.cend()) return {};
    const qint64 begin = dayStart(day);
    const qint64 end = dayEnd(day);
    QList<int> kept;
    for (int i : *it) {
        const Entry &e = m_entries[size_t(i)];
        if (e.declined && !showDeclined) continue;
        if (!e.allDay) continue;
        if (!(e.start < end && e.end > begin)) continue;
        kept.append(i);
    }
    return kept;
}

QList<Occurrence> GridDays::timed(const QDate &day, bool showDeclined) const
{
    const QList<int> indexes = timedIndexes(day, showDeclined);
    QList<Occurrence> out;
    out.reserve(indexes.size());
    for (int i : indexes)
        out.append(handedOut(i));
    return out;
}

QList<Occurrence> GridDays::allDay(const QDate &day, bool showDeclined) const
{
    const QList<int> indexes = allDayIndexes(day, showDeclined);
    QList<Occurrence> out;
    out.reserve(indexes.size());
    for (int i : indexes)
        out.append(handedOut(i));
    return out;
}

QString GridDays::signature(const QList<int> &indexes) const
{
    QString s;
    const QChar sep(0x1F);
    for (int i : indexes) {
        const Occurrence &o = m_occurrences[i];
        const Entry &e = m_entries[size_t(i)];
        s += o.id + sep + o.title + sep + QString::number(e.start) + sep + QString::number(e.end) + sep +
             QString::number(o.colorHex) + sep + o.location.value_or(QString()) + sep + o.calendarTitle +
             sep + QLatin1Char(o.isAllDay ? 'a' : '-') + QLatin1Char(o.declined ? 'd' : '-') +
             QLatin1Char(o.tentative ? 't' : '-') + QLatin1Char(o.canceled ? 'c' : '-') + QChar(0x1E);
    }
    return s;
}

QString GridDays::timedSignature(const QDate &day, bool showDeclined) const
{
    QHash<QDate, QString> &memo = m_timedSignatures[showDeclined ? 1 : 0];
    auto it = memo.find(day);
    if (it == memo.end()) it = memo.insert(day, signature(timedIndexes(day, showDeclined)));
    return *it;
}

QString GridDays::allDaySignature(const QDate &day, bool showDeclined) const
{
    QHash<QDate, QString> &memo = m_allDaySignatures[showDeclined ? 1 : 0];
    auto it = memo.find(day);
    if (it == memo.end()) it = memo.insert(day, signature(allDayIndexes(day, showDeclined)));
    return *it;
}

} // namespace tessel::calendar
