#include "platform/WindowList.h"

#include <QGuiApplication>

#ifdef TESSEL_HAVE_XCB
#include <cstdlib>
#include <xcb/xcb.h>
#endif

namespace tessel::WindowList {

#ifdef TESSEL_HAVE_XCB
namespace {

xcb_atom_t windowListAtom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, quint16(qstrlen(name)), name), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// The 32-bit values of a window's property, or nothing when it is missing.
std::optional<QList<quint32>> windowListProperty(xcb_connection_t *c, xcb_window_t w, xcb_atom_t property)
{
    if (property == XCB_ATOM_NONE) return std::nullopt;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 65536), nullptr);
    if (!reply) return std::nullopt;
    std::optional<QList<quint32>> values;
    if (reply->format == 32 && reply->type != XCB_ATOM_NONE) {
        const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply));
        values = QList<quint32>(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// The root window's children, bottom first.
QList<quint32> windowListChildren(xcb_connection_t *c, xcb_window_t root)
{
    QList<quint32> children;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree) return children;
    const xcb_window_t *ids = xcb_query_tree_children(tree);
    children = QList<quint32>(ids, ids + xcb_query_tree_children_length(tree));
    std::free(tree);
    return children;
}

struct WindowListState
{
    bool viewable = false;
    bool overrideRedirect = false; // placed by the program itself, past the window manager
};

WindowListState windowListState(xcb_connection_t *c, xcb_window_t w)
{
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    if (!attributes) return {};
    const WindowListState state{attributes->map_state == XCB_MAP_STATE_VIEWABLE,
                                attributes->override_redirect != 0};
    std::free(attributes);
    return state;
}

// The window's area in root coordinates, or nothing when it is gone.
std::optional<QRect> windowListBounds(xcb_connection_t *c, xcb_window_t root, xcb_window_t w)
{
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!geometry) return std::nullopt;
    const QSize size(geometry->width, geometry->height);
    std::free(geometry);
    xcb_translate_coordinates_reply_t *at =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
    if (!at) return std::nullopt;
    const QRect bounds(QPoint(at->dst_x, at->dst_y), size);
    std::free(at);
    return bounds;
}

} // namespace

std::optional<QList<Entry>> onScreen(qint64 pid)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c) return std::nullopt;
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem) return std::nullopt;
    const xcb_window_t root = screens.data->root;
    // The window manager's clients, then the windows it does not manage (override-redirect ones, such
    // as full-screen alerts) in stacking order; without a window manager every top-level window is a
    // child of the root.
    const std::optional<QList<quint32>> clients =
        windowListProperty(c, root, windowListAtom(c, "_NET_CLIENT_LIST"));
    QList<quint32> candidates = clients.value_or(QList<quint32>());
    for (quint32 w : windowListChildren(c, root))
        if (!candidates.contains(w) && (!clients || windowListState(c, w).overrideRedirect))
            candidates.append(w);
    const xcb_atom_t pidAtom = windowListAtom(c, "_NET_WM_PID");
    QList<Entry> entries;
    for (quint32 w : candidates) {
        const std::optional<QList<quint32>> owner = windowListProperty(c, w, pidAtom);
        if (!owner || owner->isEmpty() || qint64(owner->first()) != pid) continue;
        if (!windowListState(c, w).viewable) continue;
        const std::optional<QRect> bounds = windowListBounds(c, root, w);
        if (!bounds) continue;
        entries.append({w, *bounds});
    }
    return entries;
}

#else

std::optional<QList<Entry>> onScreen(qint64)
{
    return std::nullopt;
}

#endif

} // namespace tessel::WindowList
