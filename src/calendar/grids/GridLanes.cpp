#include "calendar/grids/GridLanes.h"

#include "calendar/grids/GridScale.h"

#include <queue>

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tessel::calendar::GridLanes {

namespace {
struct LaneMember
{
    QString id;
    qint64 start = 0;
    qint64 end = 0;
    int lane = 0;
};

// Writes the entries of one finished cluster and empties it. A block widens over the lanes to its
// right until one holds a member it meets; each lane's members are searched by start, so a crowded
// cluster costs its members times the lanes they widen over, not its members squared.
void lanesFlush(QList<LaneMember> &members, int laneCount, LaneMap &map)
{
    const int of = std::max(laneCount, 1);
    // Per lane: its members' indexes by start, and the latest end among each prefix of them.
    std::vector<std::vector<int>> byLane(static_cast<size_t>(of));
    for (int i = 0; i < members.size(); ++i)
        byLane[size_t(members[i].lane)].push_back(i);
    std::vector<std::vector<qint64>> latestEnd(static_cast<size_t>(of));
    for (size_t k = 0; k < byLane.size(); ++k) {
        std::vector<int> &in = byLane[k];
        std::stable_sort(in.begin(), in.end(),
                         [&members](int a, int b) { return members[a].start < members[b].start; });
        std::vector<qint64> &latest = latestEnd[k];
        latest.reserve(in.size());
        for (int i : in)
            latest.push_back(latest.empty() ? members[i].end : std::max(latest.back(), members[i].end));
    }
    // Whether a member of lane `k` starts before `end` and ends after `start`.
    const auto meets = [&](size_t k, qint64 start, qint64 end) {
        const std::vector<int> &in = byLane[k];
        const auto before =
            std::partition_point(in.cbegin(), in.cend(), [&](int i) { return members[i].start < end; });
        if (before == in.cbegin()) return false;
        return latestEnd[k][size_t(before - in.cbegin()) - 1] > start;
    };
    for (const LaneMember &m : members) {
        int span = 1;
        for (int k = m.lane + 1; k < of; ++k) {
            if (meets(size_t(k), m.start, m.end)) break;
            ++span;
        }
        map.insert(m.id, Lane{m.lane, of, span});
    }
    members.clear();
}
} // namespace

QDateTime dayEnd(const QDate &day, const QTimeZone &zone)
{
    const QDate next = day.addDays(1);
    if (!next.isValid()) return day.startOfDay(zone);
    return next.startOfDay(zone);
}

LaneMap lanes(const QList<Occurrence> &timed)
{
    LaneMap map;
    QList<LaneMember> members;
    // Each lane's end is the end of the event placed in it last. The lanes free at the current start
    // are kept apart from the busy ones (by their ends), so the lowest free lane is found without
    // walking every lane: a list sorted by start frees lanes only as it goes on.
    std::vector<qint64> laneEnds;
    std::set<int> free;
    std::priority_queue<std::pair<qint64, int>, std::vector<std::pair<qint64, int>>, std::greater<>> busy;
    std::optional<qint64> clusterEnd;
    std::optional<qint64> lastStart;
    for (const Occurrence &o : timed) {
        const qint64 start = o.start.toMSecsSinceEpoch();
        // An event of no length (or one that ends before it starts) is drawn all the same, as a block
        // of the least height: for its lane it lasts a moment, so that two at one time, or one at the
        // start of another, stand side by side instead of one over the other.
        const qint64 end = std::max(o.end.toMSecsSinceEpoch(), start + 1);
        if (clusterEnd && *clusterEnd <= start) {
            lanesFlush(members, int(laneEnds.size()), map);
            laneEnds.clear();
            free.clear();
            busy = {};
        }
        if (lastStart && start < *lastStart) {
            // Out of order: which lanes are free is worked out again from their ends.
            free.clear();
            busy = {};
            for (int i = 0; i < int(laneEnds.size()); ++i) {
                if (laneEnds[size_t(i)] <= start)
                    free.insert(i);
                else
                    busy.emplace(laneEnds[size_t(i)], i);
            }
        }
        lastStart = start;
        while (!busy.empty() && busy.top().first <= start) {
            free.insert(busy.top().second);
            busy.pop();
        }
        int lane = 0;
        if (!free.empty()) {
            lane = *free.begin();
            free.erase(free.begin());
            laneEnds[size_t(lane)] = end;
        } else {
            lane = int(laneEnds.size());
            laneEnds.push_back(end);
        }
        busy.emplace(end, lane);
        members.append({o.id, start, end, lane});
        if (!clusterEnd || end > *clusterEnd) clusterEnd = end;
    }
    lanesFlush(members, int(laneEnds.size()), map);
    return map;
}

QString placeLine(const QString &place)
{
    QString line = place;
    line.replace(QLatin1Char('\n'), QStringLiteral(", "));
    for (const char *ending : {", USA", ", United States", ", United States of America"}) {
        const QLatin1String e(ending);
        if (line.endsWith(e)) line.chop(e.size());
    }
    return line;
}

Frame frame(const Occurrence &occurrence, const LaneMap &lanes, const QDate &day, double width, double hourH)
{
    return frame(occurrence, lanes, day, width, hourH, QTimeZone::systemTimeZone());
}

Frame frame(const Occurrence &occurrence, const LaneMap &lanes, const QDate &day, double width, double hourH,
            const QTimeZone &zone)
{
    const double usable = width - 6;
    Frame f;
    double slot = usable;
    double block = usable;
    if (const auto it = lanes.constFind(occurrence.id); it != lanes.cend()) {
        const Lane &l = *it;
        slot = usable / l.of;
        if (l.of == 1) {
            block = slot;
        } else if (l.of == 2 || slot >= narrowSlot) {
            block = slot * l.span;
        } else {
            block = std::max(slot * l.span, widenShare * usable);
            block = std::min(block, usable - slot * l.lane);
        }
        f.of = l.of;
        f.lane = l.lane;
    }
    f.x = slot * f.lane + 3;
    f.width = block;
    const QDateTime begin = day.startOfDay(zone);
    const QDateTime end = dayEnd(day, zone);
    const QDateTime clippedStart = occurrence.start < begin ? begin : occurrence.start;
    const QDateTime clippedEnd = occurrence.end > end ? end : occurrence.end;
    const double top = GridScale::wallHours(clippedStart, false, zone);
    // Only an end at the day's own end reads as hour 24: the wall hours ignore seconds, and an event
    // of a few seconds after midnight would otherwise run down the whole day.
    const double bottom =
        GridScale::wallHours(clippedEnd, clippedStart < clippedEnd && clippedEnd == end, zone);
    f.y = top * hourH;
    f.height = std::max(minimumHeight, hourH * std::max(bottom - top, 0.0) - 2);
    return f;
}

} // namespace tessel::calendar::GridLanes
