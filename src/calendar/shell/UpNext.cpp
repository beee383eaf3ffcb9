#include "calendar/shell/UpNext.h"

#include <algorithm>

namespace tessel::calendar {

QList<UpNext::Day> UpNext::upcoming(const OccurrenceList &occurrences, const QDateTime &now,
                                    const HomeCalendar &cal, bool showDeclined)
{
    const QDateTime first = cal.startOfDay(now);
    QList<Day> result;
    for (int i = 0; i < days; ++i) {
        const std::optional<QDateTime> start = cal.addDays(first, i);
        if (!start) continue;
        const QDateTime dayStart = cal.startOfDay(*start);
        const std::optional<QDateTime> end = cal.addDays(dayStart, 1);
        if (!end) continue;
        Day day{dayStart, {}, {}};
        for (const Occurrence &occurrence : occurrences) {
            if (occurrence.declined && !showDeclined) continue;
            if (occurrence.canceled) continue;
            if (!(occurrence.start < *end && occurrence.end > dayStart)) continue;
            const bool isLong = occurrence.isAllDay || occurrence.start.secsTo(occurrence.end) >= longSeconds;
            if (isLong) {
                day.allDay.append(occurrence);
            } else if (cal.sameDay(occurrence.start, dayStart) && (i != 0 || now < occurrence.end)) {
                day.timed.append(occurrence);
            }
        }
        // Titles by character codes, case first: "Zoo" before "apple".
        std::stable_sort(day.allDay.begin(), day.allDay.end(),
                         [](const Occurrence &a, const Occurrence &b) { return a.title < b.title; });
        std::stable_sort(day.timed.begin(), day.timed.end(),
                         [](const Occurrence &a, const Occurrence &b) { return a.start < b.start; });
        result.append(day);
    }
    return result;
}

} // namespace tessel::calendar
