#pragma once

#include "calendar/store/DaySpans.h"

#include <QDateTime>
#include <QHash>

#include <optional>
#include <utility>

namespace tessel::calendar {

// Where the calendar store's loading window goes, and which days it loads. A view that moves to a
// date asks for that date: the window widens toward it with margin, jumps there when the date lies far
// off, and lets go of days far behind or ahead of it. What is on screen holds its days (a view its
// pages, the sidebar and the home view today and the days after it that they read): the days loaded
// are the window and every held range, each a span of its own unless they meet, so a page years away
// loads that page and today's days but not the days between, and letting days go for memory only
// ever drops days nothing shows. Window ends and spans are starts of days. Plain value owned by a
// `CalendarStore`; main thread.
class LoadingWindow
{
public:
    using Range = std::pair<QDateTime, QDateTime>;

    // The window after a view asked for `date`, from `window`.
    [[nodiscard]] static Range toward(const Range &window, const QDateTime &date);
    // The days to load with `window`: it and every held range, each taken to whole days, joined where
    // they overlap or meet.
    [[nodiscard]] DaySpans spans(const Range &window) const;

    // Keeps [days.first, days.second) for `holder` in place of what it held before.
    void hold(const void *holder, const Range &days);
    // Answers whether `holder` held anything.
    bool release(const void *holder);
    [[nodiscard]] bool holds(const void *holder) const { return m_holds.contains(holder); }
    // From the first held day to the end of the last; none while nothing is held.
    [[nodiscard]] std::optional<Range> held() const;

private:
    QHash<const void *, Range> m_holds;
};

} // namespace tessel::calendar
