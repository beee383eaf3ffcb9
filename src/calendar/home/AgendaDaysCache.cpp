/*
 * Keeps the built agenda days between calls and builds them again only when the occurrences,
 * range, zone, declined setting or today's date change. Each call then works on a copy of the
 * stored list: it moves today's now row to fit `now` and may add the picked day. Neither step is
 * written back, so the stored list can serve the next moment and another picked day.
 */
#include "calendar/home/AgendaDaysCache.h"

#include "calendar/rules/Agenda.h"

#include <algorithm>

namespace tessel::calendar {

QList<AgendaDay> AgendaDaysCache::build(const OccurrenceList &occurrences, const QDateTime &from,
                                        const QDateTime &to, const QDateTime &now, const QTimeZone &zone,
                                        bool showDeclined, const std::optional<QString> &include)
{
    const QString todayKey = Agenda::key(now, zone);
    if (!(m_built && occurrences.sameAs(m_list) && from == m_from && to == m_to && zone == m_zone &&
          showDeclined == m_showDeclined && todayKey == m_todayKey)) {
        // No picked day is passed: it is not part of the comparison above and is added to the copy
        // below.
        m_days = Agenda::build(occurrences, from, to, now, zone, showDeclined, std::nullopt, &m_instants);
        // Today's starts as numbers, once a build: each later moment only counts how many have passed.
        m_todayStarts.clear();
        for (const AgendaDay &day : std::as_const(m_days)) {
            if (!day.isToday) continue;
            for (const AgendaDay::Row &row : day.rows) {
                if (row.kind == AgendaDay::Row::Kind::event)
                    m_todayStarts.push_back(m_instants.msecs(row.occurrence().start));
            }
        }
        m_list = occurrences;
        m_from = from;
        m_to = to;
        m_zone = zone;
        m_showDeclined = showDeclined;
        m_todayKey = todayKey;
        m_built = true;
        ++m_builds;
    }
    QList<AgendaDay> days = m_days;

    // Today's now row stands after the events that have started by now.
    const auto today = std::find_if(days.cbegin(), days.cend(), [](const AgendaDay &d) { return d.isToday; });
    if (today != days.cend()) {
        // An index, because writing to `days` may detach it from the stored list and leave the
        // iterator on the old data.
        const qsizetype at = today - days.cbegin();
        const QList<AgendaDay::Row> &rows = today->rows;
        qsizetype was = -1;
        for (qsizetype i = 0; i < rows.size() && was < 0; ++i) {
            if (rows[i].kind == AgendaDay::Row::Kind::now) was = i;
        }
        // The rows stand in order of start: those started by now are the ones before the first later.
        const auto started = qsizetype(
            std::upper_bound(m_todayStarts.cbegin(), m_todayStarts.cend(), now.toMSecsSinceEpoch()) -
            m_todayStarts.cbegin());
        // With starts at 9, 11 and 14 o'clock and now 11, `upper_bound` gives 2, as a start equal
        // to now counts as started. A now row at 1 is taken out first, so that 2 counts event rows
        // alone.
        if (was != started) {
            QList<AgendaDay::Row> moved = rows;
            if (was >= 0) moved.removeAt(was);
            moved.insert(started, AgendaDay::Row::nowRow());
            days[at].rows = moved;
        }
    }

    // A picked day without events shows with its empty row.
    if (include && *include != todayKey) {
        const QDate date = QDate::fromString(*include, QStringLiteral("yyyyMMdd"));
        const QDateTime start = date.startOfDay(zone);
        const QDate first = from.toTimeZone(zone).date();
        if (date.isValid() && date >= first && start.isValid() && start < to) {
            // Keys of eight digits sort like their dates, so the search finds the day's place as
            // long as `days` is in key order; a day already there keeps its rows.
            const auto it =
                std::lower_bound(days.cbegin(), days.cend(), *include,
                                 [](const AgendaDay &d, const QString &key) { return d.key < key; });
            if (it == days.cend() || it->key != *include) {
                AgendaDay picked;
                picked.day = start;
                picked.key = *include;
                picked.rows = {AgendaDay::Row::emptyRow()};
                days.insert(it - days.cbegin(), picked);
            }
        }
    }
    return days;
}

} // namespace tessel::calendar
