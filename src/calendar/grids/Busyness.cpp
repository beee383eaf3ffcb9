/*
 * Adds up the booked time of each local day and turns the sum into a shade and a spoken phrase.
 * `minutes` cuts every occurrence at the day boundaries and collects the pieces per day key, then
 * merges overlaps so that shared time counts once. `level` and `spoken` both take an optional, in
 * which no value means a day without an entry and 0 can mean a day with only all-day events.
 */
#include "calendar/grids/Busyness.h"

#include "calendar/look/Theme.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace Busyness {

namespace {
struct BusySpan
{
    qint64 from = 0;
    qint64 to = 0;
};

// Sorts by start and sweeps once, growing the current span while the next one meets it. 9:00 to
// 10:00, 9:30 to 11:00 and 11:00 to 12:00 become one span of 180 minutes. The list must not be
// empty; `minutes` creates one only when it appends a span.
qint64 busyMilliseconds(QList<BusySpan> spans)
{
    std::stable_sort(spans.begin(), spans.end(),
                     [](const BusySpan &a, const BusySpan &b) { return a.from < b.from; });
    qint64 total = 0;
    BusySpan current = spans.first();
    for (qsizetype i = 1; i < spans.size(); ++i) {
        if (spans[i].from <= current.to) {
            // The larger end is kept because a later start may lie wholly inside the current span.
            current.to = std::max(current.to, spans[i].to);
        } else {
            total += current.to - current.from;
            current = spans[i];
        }
    }
    return total + (current.to - current.from);
}
} // namespace

QHash<QString, int> minutes(const OccurrenceList &occurrences, const QDateTime &from, const QDateTime &to,
                            const QTimeZone &zone)
{
    QHash<QString, QList<BusySpan>> spans;
    QSet<QString> allDay;
    // Instants as milliseconds: each local time is read once, not at every comparison.
    const qint64 fromMs = from.toMSecsSinceEpoch();
    const qint64 toMs = to.toMSecsSinceEpoch();
    for (const Occurrence &o : occurrences) {
        if (o.declined || o.canceled) continue;
        const qint64 startMs = o.start.toMSecsSinceEpoch();
        const qint64 endMs = o.end.toMSecsSinceEpoch();
        const qint64 lo = std::max(fromMs, startMs);
        const qint64 hi = std::min(toMs, endMs);
        QDate day = QDateTime::fromMSecsSinceEpoch(lo, zone).date();
        qint64 dayStart = day.startOfDay(zone).toMSecsSinceEpoch();
        // Walks day by day from local midnight to local midnight, so days of 23 or 25 hours at a
        // clock change come out right. The end is exclusive: an event ending at midnight doesn't
        // touch the next day.
        while (dayStart < hi) {
            const QDate nextDay = day.addDays(1);
            if (!nextDay.isValid()) break;
            const qint64 next = nextDay.startOfDay(zone).toMSecsSinceEpoch();
            const QString key = day.toString(QStringLiteral("yyyyMMdd"));
            if (o.isAllDay) {
                allDay.insert(key);
            } else {
                // Only this day's piece is counted: 23:00 to 01:30 gives 60 minutes to the first
                // day and 90 to the second. An event of no length adds no span.
                const qint64 a = std::max(startMs, dayStart);
                const qint64 b = std::min(endMs, next);
                if (a < b) spans[key].append(BusySpan{a, b});
            }
            day = nextDay;
            dayStart = next;
        }
    }
    QHash<QString, int> out;
    for (auto it = spans.cbegin(); it != spans.cend(); ++it)
        out.insert(it.key(), int(std::llround(double(busyMilliseconds(it.value())) / 60000.0)));
    // Timed minutes win over an all-day event on the same day.
    for (const QString &key : allDay)
        if (!out.contains(key)) out.insert(key, 0);
    return out;
}

int level(std::optional<int> minutes)
{
    // No entry stays apart from 0 minutes, which gets level 1. Limits belong to the higher level:
    // 59 gives 1, 60 gives 2.
    if (!minutes) return 0;
    if (*minutes < 60) return 1;
    if (*minutes < 180) return 2;
    if (*minutes < 300) return 3;
    return 4;
}

DynamicColor color(int level)
{
    switch (level) {
    case 1:
        return Theme::heat1();
    case 2:
        return Theme::heat2();
    case 3:
        return Theme::heat3();
    case 4:
        return Theme::heat4();
    default:
        return DynamicColor{}.withAlpha(0);
    }
}

QString spoken(std::optional<int> minutes)
{
    // Special cases come before the general ones: 120 reads "2 hours booked", 100 reads "1.7 hours
    // booked".
    if (!minutes) return QStringLiteral("nothing booked");
    const int m = *minutes;
    if (m == 0) return QStringLiteral("all-day event only");
    if (m == 1) return QStringLiteral("1 minute booked");
    if (m < 60) return QString::number(m) + QStringLiteral(" minutes booked");
    if (m == 60) return QStringLiteral("1 hour booked");
    if (m % 60 == 0) return QString::number(m / 60) + QStringLiteral(" hours booked");
    // A full stop whatever the locale: QString::number never localises.
    return QString::number(m / 60.0, 'f', 1) + QStringLiteral(" hours booked");
}

} // namespace Busyness

} // namespace tessel::calendar
