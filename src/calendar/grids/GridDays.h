#pragma once

#include "calendar/model/Occurrence.h"
#include "calendar/model/OccurrenceList.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QTimeZone>

#include <vector>

namespace tessel::calendar {

// The occurrences of the store filed by the days they touch, in one time zone, with their instants
// read once: what a day column and the all-day row select from, without reading the calendar's dates
// again for every day and every comparison. It holds the store's list itself (shared, not copied).
// The occurrences it hands out carry their start and end as UTC instants (the same instants), since
// every later reading of a local date-time costs a call into the C library's time zone code. A plain
// value made when the store publishes a new list (or the zone changes); main thread.
class GridDays
{
public:
    GridDays() = default;
    GridDays(const OccurrenceList &occurrences, const QTimeZone &zone);

    [[nodiscard]] const QTimeZone &zone() const { return m_zone; }
    // The list it files: the one it was made from.
    [[nodiscard]] const OccurrenceList &occurrences() const { return m_occurrences; }
    // The timed occurrences of `day` in layout order: earlier start first, the longer first on equal
    // starts, then by occurrence id (never the order of the list, so the same events keep their lanes
    // whichever list shows them). Declined ones only with `showDeclined`.
    [[nodiscard]] QList<Occurrence> timed(const QDate &day, bool showDeclined) const;
    // The bars of `day` (all-day, or 24 hours and longer) in the given order.
    [[nodiscard]] QList<Occurrence> allDay(const QDate &day, bool showDeclined) const;

    // What the timed and the all-day selections of `day` show, as one text that changes whenever
    // anything drawn of them changes (ids, titles, times, places, colours, answers).
    [[nodiscard]] QString timedSignature(const QDate &day, bool showDeclined) const;
    [[nodiscard]] QString allDaySignature(const QDate &day, bool showDeclined) const;

    // The instants of a day in this zone: its start and the next day's start (the day's own start
    // when there is no next day), in milliseconds.
    [[nodiscard]] qint64 dayStart(const QDate &day) const;
    [[nodiscard]] qint64 dayEnd(const QDate &day) const;

private:
    [[nodiscard]] QList<int> timedIndexes(const QDate &day, bool showDeclined) const;
    [[nodiscard]] QList<int> allDayIndexes(const QDate &day, bool showDeclined) const;
    [[nodiscard]] QString signature(const QList<int> &indexes) const;
    // The occurrence at `i` as handed out: its instants in UTC.
    [[nodiscard]] Occurrence handedOut(int i) const;

    struct Entry
    {
        qint64 start = 0;
        qint64 end = 0;
        bool allDay = false;
        bool declined = false;
    };

    OccurrenceList m_occurrences;
    std::vector<Entry> m_entries;
    mutable QHash<QDate, QString> m_timedSignatures[2];
    mutable QHash<QDate, QString> m_allDaySignatures[2];
    QHash<QDate, QList<int>> m_byDay;
    QTimeZone m_zone;
};

} // namespace tessel::calendar
