#include "calendar/store/LoadingWindow.h"

#include "calendar/model/Occurrence.h"

#include <algorithm>

namespace tessel::calendar {

namespace {

constexpr double farSeconds = 7776000;        // 90 days: a date further out moves the window whole
constexpr double nearStartSeconds = 604800;   // 7 days
constexpr double nearEndSeconds = 1209600;    // 14 days
constexpr double keptBehindSeconds = 7776000; // 90 days
constexpr double keptAheadSeconds = 10368000; // 120 days

QDateTime windowDayPlus(const QDateTime &date, int days)
{
    return date.toLocalTime().date().addDays(days).startOfDay();
}

} // namespace

LoadingWindow::Range LoadingWindow::toward(const Range &window, const QDateTime &date)
{
    const double t = dateT(date);
    if (t < dateT(window.first) - farSeconds || t > dateT(window.second) + farSeconds)
        return Range{windowDayPlus(date, -30), windowDayPlus(date, 75)};
    Range out = window;
    if (t < dateT(window.first) + nearStartSeconds) out.first = windowDayPlus(date, -45);
    if (t > dateT(window.second) - nearEndSeconds) out.second = windowDayPlus(date, 75);
    // Days the view has left far behind go again: while the date lies inside the window, an edge more
    // than 90 days behind it, or 120 days ahead of it, comes back to where a move toward it would put
    // it. Paging on keeps about four months loaded, not every day passed; the 45 days between where an
    // edge is cut and where it is put keep a page turning back and forth from reloading for it. A call
    // that moves an edge out cuts nothing, so two views asking for both ends (the agenda's first and
    // last days) never undo each other. Held days stay loaded whatever is cut: they are spans of
    // their own.
    if (out == window) {
        if (t - dateT(out.first) > keptBehindSeconds) out.first = windowDayPlus(date, -45);
        if (dateT(out.second) - t > keptAheadSeconds) out.second = windowDayPlus(date, 75);
    }
    return out;
}

DaySpans LoadingWindow::spans(const Range &window) const
{
    QList<Range> ranges{window};
    for (const Range &days : m_holds) {
        if (!days.first.isValid() || !days.second.isValid() || !(days.first < days.second)) continue;
        // Held days are taken in exactly, from the start of the first to the end of the last: a
        // margin around them is the asking view's to want.
        QDateTime end = windowDayPlus(days.second, 0);
        if (end < days.second) end = windowDayPlus(days.second, 1);
        ranges.append(Range{windowDayPlus(days.first, 0), end});
    }
    return DaySpans::of(ranges);
}

void LoadingWindow::hold(const void *holder, const Range &days)
{
    m_holds.insert(holder, Range{std::min(days.first, days.second), std::max(days.first, days.second)});
}

bool LoadingWindow::release(const void *holder)
{
    return m_holds.remove(holder) > 0;
}

std::optional<LoadingWindow::Range> LoadingWindow::held() const
{
    std::optional<Range> out;
    for (const Range &days : m_holds) {
        if (!days.first.isValid() || !days.second.isValid() || !(days.first < days.second)) continue;
        if (!out) {
            out = days;
            continue;
        }
        out->first = std::min(out->first, days.first);
        out->second = std::max(out->second, days.second);
    }
    return out;
}

} // namespace tessel::calendar
