#include "calendar/grids/ColumnFit.h"

#include <queue>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace tessel::calendar::ColumnFit {

namespace {
// A block as the timed lanes place it, and how far down the column it reaches: from its top to its
// end, at least its least height, and the gap under it.
struct FitSpot
{
    GridLanes::Frame frame;
    double top = 0;
    double bottom = 0;
};

// The most of a crowd's blocks (taken by their tops) that meet at one height; counting stops past `cap`.
int fitDepth(const std::vector<FitSpot> &spots, const std::vector<int> &byTop, int cap)
{
    std::priority_queue<double, std::vector<double>, std::greater<>> ends;
    int most = 0;
    for (int i : byTop) {
        while (!ends.empty() && ends.top() <= spots[size_t(i)].top)
            ends.pop();
        ends.push(spots[size_t(i)].bottom);
        most = std::max(most, int(ends.size()));
        if (most > cap) break;
    }
    return most;
}
} // namespace

double labelTop(const More &more, double seenTop)
{
    return std::clamp(seenTop, more.reachTop, std::max(more.reachTop, more.reachBottom - moreHeight));
}

int lanesShown(double width)
{
    return std::clamp(int(std::floor((width - 6) / laneLeast)), 1, lanesMost);
}

int blocksMost(double width, double hourH)
{
    const double leastExtent = GridLanes::minimumHeight + 2;
    return lanesShown(width) * int(std::ceil(24 * std::max(hourH, 0.0) / leastExtent) + 1);
}

Plan plan(const QList<Occurrence> &timed, const QDate &day, double width, double hourH, const QTimeZone &zone,
          const std::function<double(int)> &moreWidth)
{
    Plan out;
    const GridLanes::LaneMap lanes = GridLanes::lanes(timed);
    std::vector<FitSpot> spots;
    spots.reserve(size_t(timed.size()));
    for (const Occurrence &o : timed) {
        const GridLanes::Frame f = GridLanes::frame(o, lanes, day, width, hourH, zone);
        spots.push_back({f, f.y, f.y + f.height + 2});
    }
    const int fits = lanesShown(width);
    const double usable = width - 6;
    const double columnHeight = 24 * hourH;
    int budget = blocksMost(width, hourH);
    // Once the column has made all the blocks it makes, one "+n more" takes everything after.
    qsizetype spill = -1;
    size_t next = 0;
    while (next < spots.size()) {
        // A crowd: the blocks from here whose extents meet, one after another.
        std::vector<int> crowd{int(next)};
        double top = spots[next].top;
        double bottom = spots[next].bottom;
        for (++next; next < spots.size() && spots[next].top < bottom; ++next) {
            crowd.push_back(int(next));
            top = std::min(top, spots[next].top);
            bottom = std::max(bottom, spots[next].bottom);
        }
        std::vector<int> byTop = crowd;
        std::stable_sort(byTop.begin(), byTop.end(),
                         [&spots](int a, int b) { return spots[size_t(a)].top < spots[size_t(b)].top; });
        const bool lanesFit = std::all_of(crowd.cbegin(), crowd.cend(),
                                          [&](int i) { return spots[size_t(i)].frame.of <= fits; });
        if (lanesFit && qsizetype(crowd.size()) <= budget && fitDepth(spots, byTop, fits) <= fits) {
            // As any day: the timed lanes.
            for (int i : crowd) {
                out.blocks.append({timed[i], spots[size_t(i)].frame});
                out.lanes.insert(timed[i].id, lanes.value(timed[i].id));
            }
            budget -= int(crowd.size());
            continue;
        }
        if (budget == 0 && spill >= 0) {
            More &last = out.more[spill];
            for (int i : crowd)
                last.hidden.append(timed[i]);
            last.reachBottom = std::max(last.reachBottom, std::min(bottom, columnHeight));
            continue;
        }
        // Too crowded: the lanes that fit beside the "+n more", each block down the first lane free
        // at its top; the rest are counted.
        // The label's room for as many as the crowd holds: it never counts more.
        const double label = moreWidth ? moreWidth(int(crowd.size())) : 0;
        const double room = usable - label >= laneLeast ? usable - label : std::min(usable, laneLeast);
        const int laneCount = std::clamp(int(std::floor(room / laneLeast)), 1, lanesMost);
        std::vector<double> laneBottoms(size_t(laneCount), -std::numeric_limits<double>::infinity());
        std::vector<int> laneOf(crowd.size(), -1);
        int used = 0;
        for (int i : byTop) {
            if (budget == 0) break;
            const auto free = std::find_if(laneBottoms.begin(), laneBottoms.end(),
                                           [&](double b) { return b <= spots[size_t(i)].top; });
            if (free == laneBottoms.end()) continue;
            *free = spots[size_t(i)].bottom;
            const int lane = int(free - laneBottoms.begin());
            laneOf[size_t(i - crowd.front())] = lane;
            used = std::max(used, lane + 1);
            --budget;
        }
        const double slot = room / std::max(used, 1);
        More more;
        for (int i : crowd) {
            const int lane = laneOf[size_t(i - crowd.front())];
            if (lane < 0) {
                more.hidden.append(timed[i]);
                continue;
            }
            GridLanes::Frame f = spots[size_t(i)].frame;
            double w = slot;
            if (used >= 3 && slot < GridLanes::narrowSlot)
                w = std::min(std::max(slot, GridLanes::widenShare * room), room - slot * lane);
            f.x = slot * lane + 3;
            f.width = w;
            f.of = used;
            f.lane = lane;
            out.blocks.append({timed[i], f});
            out.lanes.insert(timed[i].id, GridLanes::Lane{lane, used, 1});
        }
        if (more.hidden.isEmpty()) continue;
        more.frame = QRectF(3 + room, std::clamp(top, 0.0, std::max(0.0, columnHeight - moreHeight)),
                            std::max(0.0, usable - room), moreHeight);
        more.reachTop = more.frame.y();
        more.reachBottom = std::max(more.reachTop + moreHeight, std::min(bottom, columnHeight));
        out.more.append(more);
        if (budget == 0) spill = out.more.size() - 1;
    }
    // Later lanes lie over earlier ones where widened blocks overlap.
    std::stable_sort(out.blocks.begin(), out.blocks.end(),
                     [](const Block &a, const Block &b) { return a.frame.lane < b.frame.lane; });
    return out;
}

} // namespace tessel::calendar::ColumnFit
