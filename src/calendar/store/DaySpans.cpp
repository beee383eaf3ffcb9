#include "calendar/store/DaySpans.h"

#include <algorithm>

namespace tessel::calendar {

DaySpans DaySpans::of(QList<Range> ranges)
{
    ranges.removeIf(
        [](const Range &r) { return !r.first.isValid() || !r.second.isValid() || !(r.first < r.second); });
    std::sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) { return a.first < b.first; });
    DaySpans out;
    for (const Range &r : std::as_const(ranges)) {
        if (!out.m_ranges.isEmpty() && !(out.m_ranges.last().second < r.first)) {
            out.m_ranges.last().second = std::max(out.m_ranges.last().second, r.second);
            continue;
        }
        out.m_ranges.append(r);
    }
    return out;
}

std::optional<DaySpans::Range> DaySpans::spanAt(const QDateTime &moment) const
{
    for (const Range &r : m_ranges)
        if (!(moment < r.first) && moment < r.second) return r;
    return std::nullopt;
}

bool DaySpans::meets(const QDateTime &from, const QDateTime &to) const
{
    return std::any_of(m_ranges.cbegin(), m_ranges.cend(),
                       [&](const Range &r) { return from < r.second && r.first < to; });
}

} // namespace tessel::calendar
