/*
 * Finds the process behind the active X window by two property reads, root window to active window
 * to process id, where any missing step ends in nothing.
 */
#include "platform/ActiveWindow.h"

#include "platform/XQueries.h"
#include "platform/XRootConnection.h"

namespace tessel::ActiveWindow {

std::optional<qint64> ownerPid()
{
#ifdef TESSEL_HAVE_XCB
    const XRootConnection x;
    if (!x.isOpen()) return std::nullopt;
    // Borrowed from `x`, so it must not be used after `x` is gone.
    xcb_connection_t *c = x.connection();
    // The first 32-bit value of each property, when it has one.
    const auto first = [c](quint32 window, const char *property) -> std::optional<quint32> {
        const auto values = XQueries::cardinals(c, window, XQueries::existingAtom(c, property));
        if (!values || values->isEmpty()) return std::nullopt;
        return values->first();
    };
    const std::optional<quint32> active = first(x.root(), "_NET_ACTIVE_WINDOW");
    // Zero is X's "no window", so it counts as no answer.
    if (!active || *active == 0) return std::nullopt;
    const std::optional<quint32> owner = first(*active, "_NET_WM_PID");
    if (!owner || *owner == 0) return std::nullopt;
    return qint64(*owner);
#else
    return std::nullopt;
#endif
}

} // namespace tessel::ActiveWindow
