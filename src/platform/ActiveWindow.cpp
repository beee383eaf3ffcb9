#include "platform/ActiveWindow.h"

#include "platform/XRootConnection.h"

#ifdef TESSEL_HAVE_XCB
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#endif

namespace tessel::ActiveWindow {

#ifdef TESSEL_HAVE_XCB
namespace {

xcb_atom_t activeWindowAtom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, quint16(std::strlen(name)), name), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// The first 32-bit value of a property, when it has one.
std::optional<quint32> activeWindowCardinal(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property)
{
    if (property == XCB_ATOM_NONE) return std::nullopt;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
    if (!reply) return std::nullopt;
    std::optional<quint32> value;
    if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<const quint32 *>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

} // namespace
#endif

std::optional<qint64> ownerPid()
{
#ifdef TESSEL_HAVE_XCB
    const XRootConnection x;
    if (!x.isOpen()) return std::nullopt;
    xcb_connection_t *c = x.connection();
    const std::optional<quint32> active =
        activeWindowCardinal(c, x.root(), activeWindowAtom(c, "_NET_ACTIVE_WINDOW"));
    if (!active || *active == 0) return std::nullopt;
    const std::optional<quint32> owner = activeWindowCardinal(c, *active, activeWindowAtom(c, "_NET_WM_PID"));
    if (!owner || *owner == 0) return std::nullopt;
    return qint64(*owner);
#else
    return std::nullopt;
#endif
}

} // namespace tessel::ActiveWindow
