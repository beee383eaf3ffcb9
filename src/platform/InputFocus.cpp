#include "platform/InputFocus.h"

#include "platform/XQueries.h"

#include <QWindow>

#ifdef TESSEL_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace tessel::InputFocus {

bool take(QWindow *window)
{
#ifdef TESSEL_HAVE_XCB
    if (!window || !window->isExposed()) return false;
    xcb_connection_t *c = XQueries::appConnection();
    const xcb_window_t root = XQueries::root(c);
    if (!root) return false;
    // Through the root and back: a window that already holds the server's focus but missed its
    // focus-in (a quick hide and show) hears a fresh focus-out and focus-in pair.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, root, XCB_CURRENT_TIME);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
    xcb_flush(c);
    return true;
#else
    Q_UNUSED(window);
    return false;
#endif
}

} // namespace tessel::InputFocus
