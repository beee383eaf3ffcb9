#include "menubar/panel/TimelineModel.h"

#include "menubar/panel/MonthGridModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessel::menubar::TimelineModel {

namespace {
// The start of the local hour that holds `when`: the minutes and seconds into the local hour taken
// off, which is right in zones with half-hour offsets and across changes of offset too.
QDateTime timelineHourFloor(const QDateTime &when)
{
    const QTime local = when.toLocalTime().time();
    return when.addMSecs(-qint64(local.minute() * 60 + local.second()) * 1000 - local.msec());
}

QDateTime timelineEffectiveEnd(const DayEvent &e)
{
    return std::max(e.end, e.start.addSecs(minimumSeconds));
}

// Until when the event's block covers the scale: its effective end, or further down where the
// block's least height takes it (from the slice's top for an event begun before the slice).
QDateTime timelineCoveredUntil(const DayEvent &e, const Window &w)
{
    const QDateTime top = std::max(e.start, w.start);
    const auto least = qint64(std::floor(minimumBlock / hourHeight * 3600.0 * 1000.0));
    return std::max(timelineEffectiveEnd(e), top.addMSecs(least));
}
// The end of an event's own time, not of its block: an event of no length still has its moment.
QDateTime timelineOwnEnd(const DayEvent &e)
{
    return std::max(e.end, e.start.addMSecs(1));
}

// Splits the events left out by whether a shown block's own time meets theirs. `placed` is sorted
// by start.
LeftOut timelineLeftOut(const QList<Placed> &placed, const QList<DayEvent> &dropped)
{
    LeftOut out;
    if (dropped.isEmpty()) return out;
    QList<QDateTime> starts;
    QList<QDateTime> latestEnd; // the latest own end among the first i + 1 placed
    starts.reserve(placed.size());
    latestEnd.reserve(placed.size());
    for (const Placed &p : placed) {
        starts.append(p.e.start);
        latestEnd.append(latestEnd.isEmpty() ? timelineOwnEnd(p.e)
                                             : std::max(latestEnd.last(), timelineOwnEnd(p.e)));
    }
    for (const DayEvent &e : dropped) {
        // The shown events that start before this one ends; one of them still runs at its start?
        const auto begun =
            std::lower_bound(starts.cbegin(), starts.cend(), timelineOwnEnd(e)) - starts.cbegin();
        if (begun > 0 && latestEnd.at(begun - 1) > e.start)
            ++out.atSameTime;
        else
            ++out.closeBy;
    }
    return out;
}
} // namespace

Window window(const QDateTime &day, const QList<DayEvent> &timed, const QDateTime &now)
{
    const QDateTime dayStart = MonthGridModel::startOfDay(day);
    QDateTime dayEnd = MonthGridModel::addDays(dayStart, 1);
    if (!dayEnd.isValid()) dayEnd = dayStart;
    QDateTime preferred;
    if (MonthGridModel::sameDay(day, now)) {
        preferred = timelineHourFloor(now).addSecs(-3600);
    } else if (!timed.isEmpty()) {
        preferred = timelineHourFloor(timed.first().start);
    } else {
        preferred = QDateTime(dayStart.date(), QTime(8, 0), dayStart.timeZone());
        if (!preferred.isValid()) preferred = dayStart;
    }
    const QDateTime start = std::max(dayStart, std::min(dayEnd.addSecs(-sliceSeconds), preferred));
    return {start, start.addSecs(sliceSeconds)};
}

QList<Placed> lanes(const QList<DayEvent> &events, const Window &w, LeftOut *leftOut)
{
    if (leftOut) *leftOut = {};
    QList<DayEvent> dropped;
    QList<DayEvent> sorted = events;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const DayEvent &a, const DayEvent &b) { return a.start < b.start; });
    QList<Placed> out;
    QList<std::pair<DayEvent, int>> group;
    QList<QDateTime> laneEnds;
    QDateTime clusterEnd = QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min() / 2);
    const auto flush = [&] {
        int highest = -1;
        for (const auto &pair : group)
            highest = std::max(highest, pair.second);
        const int count = std::max(1, highest + 1);
        for (const auto &pair : group)
            out.append(Placed{pair.first, pair.second, count});
        group.clear();
        laneEnds.clear();
    };
    for (const DayEvent &e : sorted) {
        if (e.start >= clusterEnd) flush();
        const QDateTime end = timelineCoveredUntil(e, w);
        int lane = -1;
        for (int i = 0; i < laneEnds.size(); ++i) {
            if (laneEnds.at(i) <= e.start) {
                lane = i;
                laneEnds[i] = end;
                break;
            }
        }
        if (lane < 0 && laneEnds.size() >= maxLanes) {
            dropped.append(e);
            continue;
        }
        if (lane < 0) {
            laneEnds.append(end);
            lane = int(laneEnds.size()) - 1;
        }
        group.append({e, lane});
        clusterEnd = std::max(clusterEnd, end);
    }
    flush();
    if (leftOut) *leftOut = timelineLeftOut(out, dropped);
    return out;
}

qreal y(const QDateTime &when, const Window &w)
{
    return qreal(w.start.msecsTo(when)) / 1000.0 / 3600.0 * hourHeight;
}

Split split(const QList<DayEvent> &timed, const Window &w)
{
    Split out;
    for (const DayEvent &e : timed) {
        if (e.end <= w.start)
            ++out.earlier;
        else if (e.start >= w.end)
            ++out.later;
        else
            out.visible.append(e);
    }
    return out;
}

Block block(const Placed &p, qreal colW, const Window &w, const QDateTime &now)
{
    const DayEvent &e = p.e;
    Block b;
    b.top = std::max<qreal>(0, y(e.start, w));
    b.height =
        std::max<qreal>(minimumBlock, std::min(y(timelineEffectiveEnd(e), w), scaleHeight) - b.top - 2);
    b.laneWidth = (colW - 6) / std::max(1, p.lanes);
    b.x = gutter + 4 + b.laneWidth * p.lane;
    b.width = std::max<qreal>(b.laneWidth - 2, 20);
    b.past = e.end <= now;
    b.live = e.start <= now && e.end > now;
    b.near = !b.past && (b.live || now.secsTo(e.start) < minimumSeconds);
    b.compact = b.height < 32;
    b.wide = b.laneWidth >= 120;
    b.showJoin = e.join.has_value() && !b.past;
    return b;
}

int rows(const QList<Placed> &placed, const Window &w, const QDateTime &now)
{
    qreal bottom = scaleHeight;
    for (const Placed &p : placed) {
        const Block b = block(p, 0, w, now);
        bottom = std::max(bottom, b.top + 1 + b.height);
    }
    return std::max(hours, int(std::ceil(bottom / hourHeight - 1e-9)));
}

QSizeF joinSize(const Block &b, qreal width)
{
    if (!b.showJoin || b.height < joinMinimum || b.width < width + 12) return {};
    return {width, std::min(joinHeight, std::floor(b.height))};
}

} // namespace tessel::menubar::TimelineModel
