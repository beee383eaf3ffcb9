#include "platform/WindowList.h"

#include "platform/XQueries.h"

#ifdef TESSEL_HAVE_XCB
#include <cstdlib>
#include <xcb/xcb.h>
#endif

namespace tessel::WindowList {

#ifdef TESSEL_HAVE_XCB
namespace {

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

} // namespace

std::optional<QList<Entry>> onScreen(qint64 pid)
{
    xcb_connection_t *c = XQueries::appConnection();
    const xcb_window_t root = XQueries::root(c);
    if (!root) return std::nullopt;
    // The window manager's clients, then the windows it does not manage (override-redirect ones, such
    // as full-screen alerts) in stacking order; without a window manager every top-level window is a
    // child of the root.
    const std::optional<QList<quint32>> clients =
        XQueries::cardinals(c, root, XQueries::existingAtom(c, "_NET_CLIENT_LIST"));
    QList<quint32> candidates = clients.value_or(QList<quint32>());
    for (quint32 w : windowListChildren(c, root))
        if (!candidates.contains(w) && (!clients || windowListState(c, w).overrideRedirect))
            candidates.append(w);
    const xcb_atom_t pidAtom = XQueries::existingAtom(c, "_NET_WM_PID");
    QList<Entry> entries;
    for (quint32 w : candidates) {
        const std::optional<QList<quint32>> owner = XQueries::cardinals(c, w, pidAtom);
        if (!owner || owner->isEmpty() || qint64(owner->first()) != pid) continue;
        if (!windowListState(c, w).viewable) continue;
        const std::optional<QRect> bounds = XQueries::bounds(c, root, w);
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
