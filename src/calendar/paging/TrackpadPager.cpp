/*
 * Adds up the finger travel of a trackpad gesture and calls the page callback at most once per
 * gesture. The base class delivers events to `wheel`, which passes them to `handle` and lets them
 * all through; `Swipe` holds the totals between events.
 */
#include "calendar/paging/TrackpadPager.h"

#include "calendar/paging/TrackpadWheel.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace tessel::calendar {

namespace {
constexpr double swipeAcross = 1.5;
} // namespace

int TrackpadPager::Swipe::add(double ex, double ey, bool vertical)
{
    if (turned) return 0;
    dx += ex;
    dy += ey;
    double total = 0.0;
    // The main direction must exceed 1.5 times the other: dx 66 with dy 40 steps, since 60 < 66,
    // but dy 44 gives 66 and waits.
    if (std::abs(dx) >= threshold && swipeAcross * std::abs(dy) < std::abs(dx))
        total = dx;
    else if (vertical && std::abs(dy) >= threshold && swipeAcross * std::abs(dx) < std::abs(dy))
        total = dy;
    else
        return 0;
    turned = true;
    return total > 0 ? -1 : +1;
}

TrackpadPager::TrackpadPager(QWidget *area, std::function<void(int)> onPage, bool vertical, QObject *parent)
    : TrackpadWatch(area, parent), m_onPage(std::move(onPage)), m_vertical(vertical)
{
}

bool TrackpadPager::wheel(const TrackpadWheel &wheel, QWidget *window)
{
    handle(wheel, window);
    return false;
}

void TrackpadPager::handle(const TrackpadWheel &wheel, QWidget *window)
{
    if (!m_area || window != m_area->window()) return;
    if ((!wheel.phase && !wheel.momentum) || wheel.momentum) return;
    if (wheel.phase & ScrollPhase::began) m_swipe = {};
    const QPoint at = m_area->mapFrom(window, wheel.at.toPoint());
    if (!m_area->rect().contains(at)) return;
    const int step = m_swipe.add(wheel.dx, wheel.dy, m_vertical);
    const bool ending = wheel.phase & (ScrollPhase::ended | ScrollPhase::cancelled);
    // Reset comes before the callback, so no member is touched after it.
    if (ending) m_swipe = {};
    if (step != 0 && m_onPage) m_onPage(step);
}

} // namespace tessel::calendar
