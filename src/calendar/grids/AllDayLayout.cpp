/*
 * Merges per-day lists of all-day events into segments, packs them into rows without overlap, and
 * splits the rows into those shown and those hidden. `plan` relies on the row numbers that
 * `allDaySegments` assigns, so it must run on that result.
 */
#include "calendar/grids/AllDayLayout.h"

#include "calendar/grids/GridDays.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace tessel::calendar::AllDayLayout {

QList<Occurrence> allDay(const QList<Occurrence> &occurrences, bool showDeclined, const QDate &day)
{
    // Turns away an invalid day, and one so late that no day follows it.
    if (!day.addDays(1).isValid()) return {};
    return GridDays(occurrences, QTimeZone::systemTimeZone()).allDay(day, showDeclined);
}

QList<AllDaySegment> allDaySegments(const QList<QList<Occurrence>> &days, int dayCount)
{
    Q_UNUSED(dayCount);
    QHash<QString, qsizetype> index;
    QList<AllDaySegment> entries;
    for (qsizetype d = 0; d < days.size(); ++d) {
        for (const Occurrence &o : days[d]) {
            const auto it = index.constFind(o.id);
            if (it == index.cend()) {
                index.insert(o.id, entries.size());
                entries.append(AllDaySegment{o, d, d, 0});
            } else {
                // Days come in ascending order, so `last` only grows. An id seen on days 0 and 2
                // becomes one segment that also covers day 1.
                entries[*it].last = d;
            }
        }
    }
    // Longer segments are placed first and so get the upper rows; ties go to the earlier start,
    // then keep their incoming order.
    std::stable_sort(entries.begin(), entries.end(), [](const AllDaySegment &a, const AllDaySegment &b) {
        const qint64 spanA = a.last - a.first;
        const qint64 spanB = b.last - b.first;
        if (spanA != spanB) return spanA > spanB;
        return a.first < b.first;
    });
    QList<AllDaySegment> out;
    out.reserve(entries.size());
    // A run of up to 64 days packs each row as a mask of the days it holds: a row is tested in one
    // step, so a day of thousands of bars packs in the time of a few comparisons each.
    if (days.size() <= 64) {
        std::vector<quint64> rows;
        for (AllDaySegment &e : entries) {
            // Days 2 to 4 give (1 << 3) - 1 = 7, shifted by 2 to 28, which is bits 2 to 4. A span
            // of 64 days is handled apart because shifting by 64 is undefined.
            const quint64 span =
                (e.last - e.first >= 63 ? ~quint64(0) : (quint64(1) << (e.last - e.first + 1)) - 1)
                << e.first;
            const auto free =
                std::find_if(rows.begin(), rows.end(), [span](quint64 row) { return !(row & span); });
            // Taken before `push_back`, which may invalidate the iterators; with no free row it is
            // the index of the row about to be added.
            const qsizetype chosen = free - rows.begin();
            if (free == rows.end()) rows.push_back(0);
            rows[size_t(chosen)] |= span;
            e.row = chosen;
            out.append(std::move(e));
        }
        return out;
    }
    struct Range
    {
        qint64 a, b;
    };
    QList<QList<Range>> rows;
    for (AllDaySegment &e : entries) {
        qsizetype chosen = -1;
        for (qsizetype r = 0; r < rows.size() && chosen < 0; ++r) {
            // Both ends are inclusive: 0 to 2 clashes with 2 to 3, but not with 3 to 3.
            const bool clash = std::any_of(rows[r].cbegin(), rows[r].cend(),
                                           [&](const Range &x) { return e.first <= x.b && x.a <= e.last; });
            if (!clash) chosen = r;
        }
        if (chosen < 0) {
            rows.append(QList<Range>{});
            chosen = rows.size() - 1;
        }
        rows[chosen].append(Range{e.first, e.last});
        e.row = chosen;
        out.append(std::move(e));
    }
    return out;
}

Plan plan(const QList<AllDaySegment> &segments, int dayCount)
{
    Plan p;
    qint64 rowCount = 0;
    for (const AllDaySegment &s : segments) {
        rowCount = std::max(rowCount, s.row + 1);
        if (s.row < rowsShownAtMost) p.shown.append(s);
    }
    p.rowsShown = int(std::min<qint64>(rowCount, rowsShownAtMost));
    p.hidden.resize(std::max(dayCount, 0));
    for (qsizetype i = 0; i < p.hidden.size(); ++i) {
        for (const AllDaySegment &s : segments) {
            // A hidden segment is listed under each day it covers, so every such day can count it.
            if (s.row >= rowsShownAtMost && s.first <= i && i <= s.last) p.hidden[i].append(s);
        }
        if (!p.hidden[i].isEmpty()) p.anyHidden = true;
    }
    if (p.rowsShown > 0) p.height = stripTop + rowPitch * p.rowsShown + (p.anyHidden ? overflowRoom : 0);
    return p;
}

} // namespace tessel::calendar::AllDayLayout
