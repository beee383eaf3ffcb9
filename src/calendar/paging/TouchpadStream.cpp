#include "calendar/paging/TouchpadStream.h"

#include <QWheelEvent>

namespace tessel::calendar {

TouchpadStream::Read TouchpadStream::read(const QWheelEvent &event)
{
    Read out;
    out.wheel = TrackpadWheel::read(event);
    if (out.wheel.phase || out.wheel.momentum) {
        // The platform gives phases after all: they hold, and a stream of ours is over.
        out.endBefore = finish();
        return out;
    }
    if (event.pixelDelta().isNull()) return out;
    // The idle timer may not have had its turn (a long paint): the event's own time decides.
    if (open && out.wheel.seconds - last.seconds > idle) out.endBefore = finish();
    out.wheel.phase = open ? ScrollPhase::changed : ScrollPhase::began;
    open = true;
    last = out.wheel;
    return out;
}

std::optional<TrackpadWheel> TouchpadStream::finish()
{
    if (!open) return std::nullopt;
    open = false;
    TrackpadWheel end = last;
    end.phase = ScrollPhase::ended;
    end.dx = 0.0;
    end.dy = 0.0;
    return end;
}

} // namespace tessel::calendar
