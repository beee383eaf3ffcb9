/*
 * Decides from accumulated finger travel whether a gesture belongs to the slide's axis, then
 * reports its offset and release speed through callbacks. `handle` filters events by window and
 * area and feeds them to `Tracker::add`, whose `Step` says which callback to run and whether to
 * swallow the event. The tracker's state carries the decision from one event to the next, so
 * events must arrive in order.
 */
#include "calendar/paging/TrackpadSlide.h"

#include "calendar/paging/PagingBench.h"
#include "calendar/paging/TrackpadWheel.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

TrackpadSlide::Tracker::Step TrackpadSlide::Tracker::add(ScrollPhases phase, ScrollPhases momentum, double ex,
                                                         double ey, double now, Qt::Orientation axis)
{
    const auto none = [](bool swallow) {
        Step s;
        s.swallow = swallow;
        return s;
    };
    // Momentum is swallowed only while coasting, that is after a claimed gesture has lifted. Its
    // closing event is swallowed too and returns the tracker to idle.
    if (momentum) {
        if (!(momentum & (ScrollPhase::ended | ScrollPhase::cancelled)))
            return none(state == State::coasting);
        if (state == State::coasting) {
            state = State::idle;
            return none(true);
        }
        return none(false);
    }
    if (phase & ScrollPhase::mayBegin) return none(false);
    if (phase & ScrollPhase::began) {
        recent.clear();
        state = State::deciding;
        dx = ex;
        dy = ey;
    } else {
        if (state == State::idle || state == State::coasting) return none(false);
        dx += ex;
        dy += ey;
    }
    const bool horizontal = axis == Qt::Horizontal;
    const double offset = horizontal ? dx : dy;
    const bool ending = phase & (ScrollPhase::ended | ScrollPhase::cancelled);
    Step::Kind kind = Step::Kind::changed;
    switch (state) {
    case State::ours:
        break;
    case State::theirs:
        if (ending) state = State::idle;
        return none(false);
    case State::deciding:
        // Until the travel reaches 6 the events pass through. With dx 4 and dy 1 the sum is 5 and
        // nothing is decided; 3 more across gives 7 + 1 = 8, so a horizontal slide claims it and
        // starts at offset 7. Equal travel on both axes goes to the other side.
        if (std::abs(dx) + std::abs(dy) >= slop) {
            const bool along = horizontal ? std::abs(dx) > std::abs(dy) : std::abs(dy) > std::abs(dx);
            if (along) {
                state = State::ours;
                kind = Step::Kind::began;
                break;
            }
            state = State::theirs;
        }
        if (ending) state = State::idle;
        return none(false);
    case State::idle:
    case State::coasting:
        return none(false);
    }
    recent.append({horizontal ? ex : ey, now});
    recent.erase(
        std::remove_if(recent.begin(), recent.end(), [now](const Sample &s) { return now - s.t > window; }),
        recent.end());
    Step step;
    step.offset = offset;
    step.swallow = true;
    // A cancelled gesture goes straight to idle with speed 0, while a normal lift goes to coasting
    // so that the momentum that follows is swallowed.
    if (phase & ScrollPhase::cancelled) {
        state = State::idle;
        step.kind = Step::Kind::ended;
        step.cancelled = true;
        return step;
    }
    if (phase & ScrollPhase::ended) {
        state = State::coasting;
        step.kind = Step::Kind::ended;
        step.speed = releaseSpeed(now);
        return step;
    }
    step.kind = kind;
    return step;
}

// The first sample only marks the start time, because its travel happened before it. Deltas 10,
// 12, 8 and 0 at 0, 0.02, 0.04 and 0.05 s give 20 / 0.05 = 400 per second. The floor of 1/120 s
// keeps the division from zero or tiny spans.
double TrackpadSlide::Tracker::releaseSpeed(double now) const
{
    QList<Sample> kept;
    for (const Sample &s : recent)
        if (now - s.t <= window) kept.append(s);
    if (kept.size() < 2) return 0.0;
    double distance = 0.0;
    for (qsizetype i = 1; i < kept.size(); ++i)
        distance += kept[i].d;
    return distance / std::max(now - kept.first().t, 1.0 / 120.0);
}

TrackpadSlide::TrackpadSlide(QWidget *area, Qt::Orientation axis, QObject *parent)
    : TrackpadWatch(area, parent), m_axis(axis)
{
}

bool TrackpadSlide::handle(const TrackpadWheel &wheel, QWidget *window)
{
    const bool ownWindow = m_area && window == m_area->window();
    PagingBench *bench = PagingBench::installed();
    if (ownWindow && bench) bench->saw(wheel.phase, wheel.momentum);
    if (!m_area || !ownWindow) return false;
    if (!wheel.phase && !wheel.momentum) return false;
    // The position is tested only at the start, so a gesture under way may leave the area and
    // still be followed.
    if (wheel.phase & (ScrollPhase::began | ScrollPhase::mayBegin)) {
        const QPoint at = m_area->mapFrom(window, wheel.at.toPoint());
        if (!m_area->rect().contains(at)) return false;
    } else if (m_tracker.state == Tracker::State::idle) {
        return false;
    }
    const Tracker::Step step =
        m_tracker.add(wheel.phase, wheel.momentum, wheel.dx, wheel.dy, wheel.seconds, m_axis);
    // The owner's callbacks may drop this bridge: keep what is needed after them.
    const QPointer<TrackpadSlide> alive(this);
    switch (step.kind) {
    case Tracker::Step::Kind::began:
        if (bench)
            bench->begin(m_axis == Qt::Vertical ? QStringLiteral("board") : QStringLiteral("days"), m_area);
        if (onBegan) onBegan();
        if (alive && onChanged) onChanged(step.offset);
        if (bench) bench->moved(step.offset);
        break;
    case Tracker::Step::Kind::changed:
        if (onChanged) onChanged(step.offset);
        if (bench) bench->moved(step.offset);
        break;
    case Tracker::Step::Kind::ended:
        if (onEnded) onEnded(step.offset, step.speed, step.cancelled);
        if (bench) bench->lifted();
        break;
    case Tracker::Step::Kind::none:
        break;
    }
    return step.swallow;
}

} // namespace tessel::calendar
