/*
 * The constructor connects and finds the root window once, leaving the root at 0 if a step fails;
 * the destructor disconnects.
 */
#include "platform/XRootConnection.h"

#ifdef TESSEL_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace tessel {

XRootConnection::XRootConnection()
{
#ifdef TESSEL_HAVE_XCB
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return;
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even when it fails, so the error state has to be asked for
    // separately.
    if (!m_connection || xcb_connection_has_error(m_connection)) return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (screens.rem) m_root = screens.data->root;
#endif
}

XRootConnection::~XRootConnection()
{
#ifdef TESSEL_HAVE_XCB
    // A failed connection is still an object to free.
    if (m_connection) xcb_disconnect(m_connection);
#endif
}

} // namespace tessel
