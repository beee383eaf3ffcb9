#include "platform/WindowHints.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef TESSEL_HAVE_XCB
#include <cstdlib>
#include <xcb/xcb.h>
#endif

namespace tessel::WindowHints {

#ifdef TESSEL_HAVE_XCB
namespace {

xcb_connection_t *windowHintsConnection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t windowHintsAtom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(qstrlen(name)), name), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

QString windowHintsAtomName(xcb_connection_t *c, xcb_atom_t atom)
{
    xcb_get_atom_name_reply_t *reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
    if (!reply) return {};
    const QString name =
        QString::fromLatin1(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
    std::free(reply);
    return name;
}

// The 32-bit values of a property, or nothing when it is missing.
std::optional<QList<quint32>> windowHintsProperty(xcb_connection_t *c, xcb_window_t w, xcb_atom_t property)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    if (!reply) return std::nullopt;
    std::optional<QList<quint32>> values;
    if (reply->format == 32 && reply->type != XCB_ATOM_NONE) {
        const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply));
        values = QList<quint32>(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

} // namespace

bool markStickyAbove(QWindow *window, bool fullScreen)
{
    xcb_connection_t *c = windowHintsConnection();
    if (!c || !window) return false;
    window->create();
    const auto w = xcb_window_t(window->winId());
    const xcb_atom_t stateAtom = windowHintsAtom(c, "_NET_WM_STATE");
    QList<quint32> states = windowHintsProperty(c, w, stateAtom).value_or(QList<quint32>());
    QList<const char *> names{"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                              "_NET_WM_STATE_SKIP_PAGER"};
    if (fullScreen) names.append("_NET_WM_STATE_FULLSCREEN");
    for (const char *name : names) {
        const xcb_atom_t atom = windowHintsAtom(c, name);
        if (atom != XCB_ATOM_NONE && !states.contains(atom)) states.append(atom);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, stateAtom, XCB_ATOM_ATOM, 32, quint32(states.size()),
                        states.constData());
    const quint32 allDesktops = 0xFFFFFFFFu;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, windowHintsAtom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL,
                        32, 1, &allDesktops);
    xcb_flush(c);
    return true;
}

bool takeInputFocus(QWindow *window)
{
    xcb_connection_t *c = windowHintsConnection();
    if (!c || !window || !window->handle() || !window->isVisible()) return false;
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
    xcb_flush(c);
    return true;
}

bool sendQueued()
{
    xcb_connection_t *c = windowHintsConnection();
    if (!c) return false;
    xcb_flush(c);
    return true;
}

std::optional<QStringList> netWmState(QWindow *window)
{
    xcb_connection_t *c = windowHintsConnection();
    if (!c || !window || !window->handle()) return std::nullopt;
    const auto values =
        windowHintsProperty(c, xcb_window_t(window->winId()), windowHintsAtom(c, "_NET_WM_STATE"));
    if (!values) return std::nullopt;
    QStringList names;
    for (quint32 atom : *values)
        names.append(windowHintsAtomName(c, atom));
    return names;
}

std::optional<quint32> desktop(QWindow *window)
{
    xcb_connection_t *c = windowHintsConnection();
    if (!c || !window || !window->handle()) return std::nullopt;
    const auto values =
        windowHintsProperty(c, xcb_window_t(window->winId()), windowHintsAtom(c, "_NET_WM_DESKTOP"));
    if (!values || values->isEmpty()) return std::nullopt;
    return values->first();
}

#else

bool markStickyAbove(QWindow *, bool)
{
    return false;
}
bool sendQueued()
{
    return false;
}

bool takeInputFocus(QWindow *)
{
    return false;
}
std::optional<QStringList> netWmState(QWindow *)
{
    return std::nullopt;
}
std::optional<quint32> desktop(QWindow *)
{
    return std::nullopt;
}

#endif

} // namespace tessel::WindowHints
