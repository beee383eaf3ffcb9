#pragma once

#include "calendar/paging/TrackpadWheel.h"

#include <optional>

class QWheelEvent;

namespace tessel::calendar {

// Gesture phases for touchpad scrolling that arrives without them. Qt's X11 backend hands every step
// of a two-finger scroll over as a plain wheel event with pixel deltas and no phase, and never says
// when the fingers lift. Such a stream stands for one gesture: its first event begins it, the next
// ones change it, and it has ended once no event came for `idle` seconds. The end carries the time and
// place of the stream's last event, so the release speed is the one the fingers had. Events that
// carry phases (Wayland) pass as they are, and a wheel's notches (angle deltas only) never take part.
// Plain value, one per trackpad bridge, which runs the idle timer; main thread.
struct TouchpadStream
{
    static constexpr double idle = 0.12;

    // One event read: the end of a stream that was over before it, then the event itself with the
    // phase it stands for.
    struct Read
    {
        std::optional<TrackpadWheel> endBefore;
        TrackpadWheel wheel;
    };

    bool open = false;
    TrackpadWheel last;

    Read read(const QWheelEvent &event);
    // Ends the open stream and gives its end; nothing when no stream is open.
    std::optional<TrackpadWheel> finish();
};

} // namespace tessel::calendar
