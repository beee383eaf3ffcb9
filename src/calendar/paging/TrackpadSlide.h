#pragma once

#include "calendar/paging/ScrollPhase.h"
#include "calendar/paging/TrackpadWatch.h"

#include <QList>

#include <functional>

class QWidget;

namespace tessel::calendar {

// Turns two-finger trackpad scrolling over a widget into a continuous slide along one axis: it
// watches the application's wheel events while its area is in a window, claims a gesture that moves
// along its axis, reports the accumulated offset while the fingers move and the release speed when
// they lift, and swallows every event of a claimed gesture and the momentum after it. Gestures of the
// other axis, classic wheels and events elsewhere pass untouched. Made by the pager that owns `area`
// and dropped with it; main thread.
class TrackpadSlide : public TrackpadWatch
{
    Q_OBJECT
public:
    // The decisions, without the platform: one gesture's state, its totals and recent samples.
    struct Tracker
    {
        enum class State { idle, deciding, ours, theirs, coasting };
        struct Sample
        {
            double d = 0.0; // the event's delta along the claimed axis
            double t = 0.0; // the event's time, seconds
            bool operator==(const Sample &) const = default;
        };
        struct Step
        {
            enum class Kind { none, began, changed, ended };
            Kind kind = Kind::none;
            double offset = 0.0;
            double speed = 0.0;
            bool cancelled = false;
            bool swallow = false;
            bool operator==(const Step &) const = default;
        };
        static constexpr double slop = 6.0;
        static constexpr double window = 0.1;

        State state = State::idle;
        double dx = 0.0;
        double dy = 0.0;
        QList<Sample> recent;

        Step add(ScrollPhases phase, ScrollPhases momentum, double ex, double ey, double now,
                 Qt::Orientation axis);
        [[nodiscard]] double releaseSpeed(double now) const;
        bool operator==(const Tracker &) const = default;
    };

    TrackpadSlide(QWidget *area, Qt::Orientation axis, QObject *parent = nullptr);

    std::function<void()> onBegan;
    std::function<void(double offset)> onChanged;
    std::function<void(double offset, double speed, bool cancelled)> onEnded;

    [[nodiscard]] const Tracker &tracker() const { return m_tracker; }

    // One wheel event that reached `window`; answers whether it is swallowed.
    bool handle(const TrackpadWheel &wheel, QWidget *window);

protected:
    bool wheel(const TrackpadWheel &wheel, QWidget *window) override { return handle(wheel, window); }

private:
    Qt::Orientation m_axis;
    Tracker m_tracker;
};

} // namespace tessel::calendar
