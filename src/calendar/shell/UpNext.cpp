/*
 * Sorts occurrences into the coming days and tells how long that answer stays right. `upcoming`
 * first reduces the occurrences to millisecond spans, then tests every span against each day.
 * `holdsUntil` takes the resulting days and gives the moment at which to ask again.
 */
#include "calendar/shell/UpNext.h"

#include "calendar/rules/LocalInstants.h"

#include <algorithm>
#include <vector>

namespace tessel::calendar {

QList<UpNext::Day> UpNext::upcoming(const OccurrenceList &occurrences, const QDateTime &now,
                                    const HomeCalendar &cal, bool showDeclined, LocalInstants *instants)
{
    LocalInstants own;
    LocalInstants &reads = instants ? *instants : own;
    reads.follow(cal.zone);
    // Each occurrence's instants and the day it starts on are taken once: the fourteen days each look at
    // every occurrence, and comparing zoned date-times converts both sides at every comparison.
    struct Span
    {
        qint64 startMs;
        qint64 endMs;
        QDate startDate;
        const Occurrence *occurrence;
    };
    std::vector<Span> spans;
    spans.reserve(size_t(occurrences.size()));
    for (const Occurrence &occurrence : occurrences) {
        if (occurrence.declined && !showDeclined) continue;
        if (occurrence.canceled) continue;
        const qint64 startMs = reads.msecs(occurrence.start);
        spans.push_back(
            {startMs, reads.msecs(occurrence.end),
             occurrence.start.isValid() ? QDateTime::fromMSecsSinceEpoch(startMs, cal.zone).date() : QDate(),
             &occurrence});
    }
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const QDateTime first = cal.startOfDay(now);
    QList<Day> result;
    // Points into `spans`, which must not grow from here on, or the pointers would dangle.
    std::vector<const Span *> timed;
    for (int i = 0; i < days; ++i) {
        const std::optional<QDateTime> start = cal.addDays(first, i);
        if (!start) continue;
        const QDateTime dayStart = cal.startOfDay(*start);
        const std::optional<QDateTime> end = cal.addDays(dayStart, 1);
        if (!end) continue;
        const qint64 dayStartMs = dayStart.toMSecsSinceEpoch();
        const QDate date = dayStart.toTimeZone(cal.zone).date();
        const qint64 endMs = end->toMSecsSinceEpoch();
        Day day{dayStart, {}, {}};
        timed.clear();
        for (const Span &span : spans) {
            // Half-open overlap: an occurrence from 22:00 to 00:00 stays off the following day.
            if (!(span.startMs < endMs && span.endMs > dayStartMs)) continue;
            const Occurrence &occurrence = *span.occurrence;
            // Long timed occurrences join the all-day ones, so they appear under each listed day
            // they touch, not only the first.
            const bool isLong = occurrence.isAllDay || (span.endMs - span.startMs) / 1000 >= longSeconds;
            if (isLong) {
                day.allDay.append(occurrence);
            } else if (span.startDate == date && (i != 0 || nowMs < span.endMs)) {
                timed.push_back(&span);
            }
        }
        // Titles by character codes, case first: "Zoo" before "apple".
        std::stable_sort(day.allDay.begin(), day.allDay.end(),
                         [](const Occurrence &a, const Occurrence &b) { return a.title < b.title; });
        // Stable, so occurrences with equal starts keep their input order.
        std::stable_sort(timed.begin(), timed.end(),
                         [](const Span *a, const Span *b) { return a->startMs < b->startMs; });
        day.timed.reserve(qsizetype(timed.size()));
        for (const Span *span : timed)
            day.timed.append(*span->occurrence);
        result.append(day);
    }
    return result;
}

QDateTime UpNext::holdsUntil(const QList<Day> &days, const QDateTime &now, const HomeCalendar &cal)
{
    const QDateTime today = cal.startOfDay(now);
    QDateTime until = cal.addDays(today, 1).value_or(QDateTime());
    // Without a next day there is no known limit, so the answer counts as used up at once.
    if (!until.isValid()) return now;
    // Days computed on an earlier date don't match today and leave the limit at the next midnight.
    if (!days.isEmpty() && days.first().day == today) {
        // At 10:00, with timed ends at 10:30 and 12:00, this gives 10:30. Ends already past are
        // skipped, as they would put the limit before `now`.
        for (const Occurrence &occurrence : days.first().timed)
            if (occurrence.end > now && occurrence.end < until) until = occurrence.end;
    }
    return until;
}

} // namespace tessel::calendar
