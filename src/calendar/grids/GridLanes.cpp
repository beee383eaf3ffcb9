#include "calendar/grids/GridLanes.h"

#include "calendar/grids/GridScale.h"

#include <algorithm>

namespace tessel::calendar::GridLanes {

namespace {
struct LaneMember
{
    Occurrence occurrence;
    int lane = 0;
};

// Writes the entries of one finished cluster and empties it.
void lanesFlush(QList<LaneMember> &members, QList<QDateTime> &laneEnds, LaneMap &map)
{
    const int of = std::max<int>(int(laneEnds.size()), 1);
    for (const LaneMember &m : members) {
        int span = 1;
        for (int k = m.lane + 1; k < of; ++k) {
            const bool blocked = std::any_of(members.cbegin(), members.cend(), [&](const LaneMember &other) {
                return other.lane == k && other.occurrence.start < m.occurrence.end &&
                       other.occurrence.end > m.occurrence.start;
            });
            if (blocked) break;
            ++span;
        }
        map.insert(m.occurrence.id, Lane{m.lane, of, span});
    }
    members.clear();
    laneEnds.clear();
}
} // namespace

QDateTime dayEnd(const QDate &day)
{
    const QDate next = day.addDays(1);
    if (!next.isValid()) return day.startOfDay();
    return next.startOfDay();
}

QList<Occurrence> timed(const QList<Occurrence> &occurrences, bool showDeclined, const QDate &day)
{
    const QDateTime begin = day.startOfDay();
    const QDateTime end = dayEnd(day);
    QList<Occurrence> kept;
    for (const Occurrence &o : occurrences) {
        if (o.declined && !showDeclined) continue;
        if (o.isAllDay) continue;
        if (o.start.secsTo(o.end) >= allDaySeconds) continue;
        const bool inverted = o.end <= o.start;
        if (inverted ? o.start.toLocalTime().date() == day : (o.start < end && o.end > begin)) kept.append(o);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Occurrence &a, const Occurrence &b) {
        if (a.start != b.start) return a.start < b.start;
        return a.end > b.end;
    });
    return kept;
}

LaneMap lanes(const QList<Occurrence> &timed)
{
    LaneMap map;
    QList<LaneMember> members;
    QList<QDateTime> laneEnds;
    std::optional<QDateTime> clusterEnd;
    for (const Occurrence &o : timed) {
        if (clusterEnd && *clusterEnd <= o.start) lanesFlush(members, laneEnds, map);
        if (members.isEmpty()) clusterEnd.reset();
        int lane = -1;
        for (int i = 0; i < laneEnds.size(); ++i) {
            if (laneEnds[i] <= o.start) {
                lane = i;
                laneEnds[i] = o.end;
                break;
            }
        }
        if (lane < 0) {
            lane = int(laneEnds.size());
            laneEnds.append(o.end);
        }
        members.append({o, lane});
        if (!clusterEnd || o.end > *clusterEnd) clusterEnd = o.end;
    }
    lanesFlush(members, laneEnds, map);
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
    const QDateTime begin = day.startOfDay();
    const QDateTime end = dayEnd(day);
    const QDateTime clippedStart = occurrence.start < begin ? begin : occurrence.start;
    const QDateTime clippedEnd = occurrence.end > end ? end : occurrence.end;
    const double top = GridScale::wallHours(clippedStart, false);
    const double bottom = GridScale::wallHours(clippedEnd, clippedStart < clippedEnd);
    f.y = top * hourH;
    f.height = std::max(minimumHeight, hourH * std::max(bottom - top, 0.0) - 2);
    return f;
}

} // namespace tessel::calendar::GridLanes
