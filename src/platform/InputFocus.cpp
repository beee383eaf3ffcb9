#include "platform/InputFocus.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef TESSEL_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace tessel::InputFocus {

bool take(QWindow *window)
{
#ifdef TESSEL_HAVE_XCB
    if (!window || !window->isExposed()) return false;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    // Through the root and back: a window that already holds the server's focus but missed its
    // focus-in (a quick hide and show) hears a fresh focus-out and focus-in pair.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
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
