#include "calendar/home/Ticks.h"

#include "calendar/rules/Agenda.h"

#include <algorithm>

namespace tessel::calendar {

namespace {
// The time of day as a share of the 07:00–22:00 band, clamped to it. Only hour and minute count, so
// an end at midnight reads as hour 0.
double ticksBandShare(const QDateTime &date, const QTimeZone &cal)
{
    const QTime time = date.toTimeZone(cal).time();
    const double hours = time.isValid() ? time.hour() + time.minute() / 60.0 : 0.0;
    const double share = (hours - Ticks::dayStartHour) / (Ticks::dayEndHour - Ticks::dayStartHour);
    return std::clamp(share, 0.0, 1.0);
}
} // namespace

QHash<QString, Ticks::Day> Ticks::build(const OccurrenceList &occurrences, const QTimeZone &cal,
                                        bool showDeclined)
{
    QHash<QString, Day> days;
    for (const Occurrence &o : occurrences) {
        if (o.canceled || (o.declined && !showDeclined)) continue;
        if (!o.start.isValid() || !o.end.isValid()) continue;
        // Each instant read once, in the calendar's zone: an occurrence in local time would otherwise
        // ask the C library for its offset at each of the reads below.
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(o.start.toMSecsSinceEpoch(), cal);
        const QDateTime end = QDateTime::fromMSecsSinceEpoch(o.end.toMSecsSinceEpoch(), cal);
        const QString startKey = Agenda::key(start, cal);
        if (!o.isAllDay && Agenda::key(end.addSecs(-1), cal) == startKey) {
            double from = ticksBandShare(start, cal);
            double to = ticksBandShare(end, cal);
            if (to - from < minimumLength) {
                to = std::min(from + minimumLength, 1.0);
                from = std::min(to - minimumLength, from);
            }
            Day &day = days[startKey];
            ++day.count;
            // A crowded day's picture is full long before its events run out: a mark that looks
            // like one already there, or one past the most a day keeps, adds nothing to it.
            if (day.marks.size() >= maxMarks) continue;
            int lane = 0;
            for (const Mark &other : std::as_const(day.marks)) {
                if (other.lane == 0 && from + 0.001 < other.to && other.from < to - 0.001) {
                    lane = 1;
                    break;
                }
            }
            const Mark mark{o.colorHex, from, to, lane, o.tentative};
            if (!day.marks.contains(mark)) day.marks.append(mark);
            continue;
        }
        QDateTime day = Agenda::startOfDay(start, cal);
        for (int walked = 0; walked < maxBarDays && day.isValid() && day < end; ++walked) {
            Day &picture = days[Agenda::key(day, cal)];
            if (picture.bars.size() < maxBars) picture.bars.append(o.colorHex);
            ++picture.count;
            day = day.toTimeZone(cal).date().addDays(1).startOfDay(cal);
        }
    }
    return days;
}

} // namespace tessel::calendar
