#include "platform/Compositor.h"

#include <QByteArray>
#include <QGuiApplication>

#ifdef TESSEL_HAVE_XCB
#include <cstdlib>
#include <xcb/xcb.h>
#endif

namespace tessel::Compositor {

bool running()
{
#ifdef TESSEL_HAVE_XCB
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    // The screen number is the part of DISPLAY after the last dot (":0.1"), 0 when there is none.
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.lastIndexOf('.');
    bool ok = false;
    const int screen = dot > colon ? display.mid(dot + 1).toInt(&ok) : 0;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(ok || dot <= colon ? screen : 0);
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(name.size()), name.constData()), nullptr);
    if (!atom) return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
    std::free(atom);
    const bool owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
#else
    return false;
#endif
}

} // namespace tessel::Compositor
