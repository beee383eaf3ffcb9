#include "calendar/grids/GridLanes.h"

#include "calendar/grids/GridScale.h"

#include <algorithm>

namespace tessel::calendar::GridLanes {

namespace {
struct LaneMember
{
    QString id;
    qint64 start = 0;
    qint64 end = 0;
    int lane = 0;
};

// Writes the entries of one finished cluster and empties it.
void lanesFlush(QList<LaneMember> &members, QList<qint64> &laneEnds, LaneMap &map)
{
    const int of = std::max<int>(int(laneEnds.size()), 1);
    for (const LaneMember &m : members) {
        int span = 1;
        for (int k = m.lane + 1; k < of; ++k) {
            const bool blocked = std::any_of(members.cbegin(), members.cend(), [&](const LaneMember &other) {
                return other.lane == k && other.start < m.end && other.end > m.start;
            });
            if (blocked) break;
            ++span;
        }
        map.insert(m.id, Lane{m.lane, of, span});
    }
    members.clear();
    laneEnds.clear();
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
    QList<qint64> laneEnds;
    std::optional<qint64> clusterEnd;
    for (const Occurrence &o : timed) {
        const qint64 start = o.start.toMSecsSinceEpoch();
        const qint64 end = o.end.toMSecsSinceEpoch();
        if (clusterEnd && *clusterEnd <= start) lanesFlush(members, laneEnds, map);
        int lane = -1;
        for (int i = 0; i < laneEnds.size(); ++i) {
            if (laneEnds[i] <= start) {
                lane = i;
                laneEnds[i] = end;
                break;
            }
        }
        if (lane < 0) {
            lane = int(laneEnds.size());
            laneEnds.append(end);
        }
        members.append({o.id, start, end, lane});
        if (!clusterEnd || end > *clusterEnd) clusterEnd = end;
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
    const double bottom = GridScale::wallHours(clippedEnd, clippedStart < clippedEnd, zone);
    f.y = top * hourH;
    f.height = std::max(minimumHeight, hourH * std::max(bottom - top, 0.0) - 2);
    return f;
}

} // namespace tessel::calendar::GridLanes
