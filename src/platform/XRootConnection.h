#pragma once

#include <QtGlobal>

struct xcb_connection_t;

namespace tessel {

// A short connection of its own to the X display named by $DISPLAY, and the root window of that
// display's default screen, for readers that ask the X server one thing from any thread and without
// an application object (the active window's owner, the time since the last input). Closed when there
// is no display, it cannot be reached, or this build has no X client library.
class XRootConnection
{
public:
    XRootConnection();
    ~XRootConnection();
    XRootConnection(const XRootConnection &) = delete;
    XRootConnection &operator=(const XRootConnection &) = delete;

    [[nodiscard]] bool isOpen() const { return m_connection && m_root != 0; }
    [[nodiscard]] xcb_connection_t *connection() const { return m_connection; }
    [[nodiscard]] quint32 root() const { return m_root; }

private:
    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
};

} // namespace tessel
