#include "platform/ActiveWindow.h"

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
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return std::nullopt;
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return std::nullopt;
    }
    std::optional<qint64> pid;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (screens.rem) {
        const std::optional<quint32> active =
            activeWindowCardinal(c, screens.data->root, activeWindowAtom(c, "_NET_ACTIVE_WINDOW"));
        if (active && *active != 0) {
            if (auto owner = activeWindowCardinal(c, *active, activeWindowAtom(c, "_NET_WM_PID"));
                owner && *owner)
                pid = qint64(*owner);
        }
    }
    xcb_disconnect(c);
    return pid;
#else
    return std::nullopt;
#endif
}

} // namespace tessel::ActiveWindow
