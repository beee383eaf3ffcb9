#pragma once

#include <QDateTime>
#include <QList>

#include <optional>
#include <utility>

namespace tessel::calendar {

// The stretches of days the calendar store keeps loaded: a few ranges [from, to), in order, each
// apart from the next (ranges that overlap or meet are one). The store reads each on its own and
// publishes their occurrences as one list, so paging far from today loads the page and today's days
// but none of the days between. Plain value; any thread.
class DaySpans
{
public:
    using Range = std::pair<QDateTime, QDateTime>;

    DaySpans() = default;
    // `ranges` in order, joined where they overlap or meet; empty or invalid ones left out.
    [[nodiscard]] static DaySpans of(QList<Range> ranges);

    [[nodiscard]] const QList<Range> &ranges() const { return m_ranges; }
    [[nodiscard]] bool isEmpty() const { return m_ranges.isEmpty(); }
    // The span holding `moment`; none when it lies between spans or outside them all.
    [[nodiscard]] std::optional<Range> spanAt(const QDateTime &moment) const;
    [[nodiscard]] bool contains(const QDateTime &moment) const { return spanAt(moment).has_value(); }
    // Whether some span overlaps [from, to).
    [[nodiscard]] bool meets(const QDateTime &from, const QDateTime &to) const;

    friend bool operator==(const DaySpans &, const DaySpans &) = default;

private:
    QList<Range> m_ranges;
};

} // namespace tessel::calendar
