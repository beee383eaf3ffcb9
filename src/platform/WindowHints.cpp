/*
 * Reads and writes window-manager properties over the application's own X connection, giving an
 * empty or false result when there is none. Writes are queued and then flushed, so true means that
 * the request was sent, not that the window manager acted on it. Watching the active window is the
 * one part that keeps state between calls: a single event filter, made on first use, serves every
 * subscriber.
 */
#include "platform/WindowHints.h"

#include "platform/XQueries.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QWindow>

#ifdef TESSEL_HAVE_XCB
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#endif

namespace tessel::WindowHints {

#ifdef TESSEL_HAVE_XCB
namespace {

// Root property changes of `_NET_ACTIVE_WINDOW`, handed to every live subscriber.
class ActiveWindowFilter : public QAbstractNativeEventFilter
{
public:
    struct Subscriber
    {
        QPointer<QObject> context;
        std::function<void()> changed;
    };
    xcb_atom_t activeAtom = XCB_ATOM_NONE;
    xcb_window_t root = 0;
    QList<Subscriber> subscribers;

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t") return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks events that another client sent with SendEvent; masking it off lets
        // those count as well.
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (property->window != root || property->atom != activeAtom) return false;
        // Subscribers whose context is gone are dropped here, at the next change, so nobody has to
        // unsubscribe; the filter itself stays installed.
        subscribers.removeIf([](const Subscriber &s) { return !s.context; });
        for (const Subscriber &subscriber : subscribers) {
            // Handled after the event, never inside the native dispatch.
            QMetaObject::invokeMethod(subscriber.context, subscriber.changed, Qt::QueuedConnection);
        }
        // False lets Qt and the other filters see the event too.
        return false;
    }
};

} // namespace

// Walks the stacking list, which runs bottom to top, in reverse. A window may close between the
// reading of the list and of its properties: without bounds it is skipped, while a missing process
// id or opacity only leaves that field unset.
QList<ClientWindow> clientWindowsFrontToBack()
{
    xcb_connection_t *c = XQueries::appConnection();
    if (!c) return {};
    const xcb_window_t root = XQueries::root(c);
    const auto stacking = XQueries::cardinals(c, root, XQueries::atom(c, "_NET_CLIENT_LIST_STACKING"));
    if (!stacking) return {};
    const xcb_atom_t pidAtom = XQueries::atom(c, "_NET_WM_PID");
    const xcb_atom_t typeAtom = XQueries::atom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t normalAtom = XQueries::atom(c, "_NET_WM_WINDOW_TYPE_NORMAL");
    const xcb_atom_t stateAtom = XQueries::atom(c, "_NET_WM_STATE");
    const xcb_atom_t hiddenAtom = XQueries::atom(c, "_NET_WM_STATE_HIDDEN");
    const xcb_atom_t opacityAtom = XQueries::atom(c, "_NET_WM_WINDOW_OPACITY");
    const xcb_atom_t extentsAtom = XQueries::atom(c, "_NET_FRAME_EXTENTS");
    QList<ClientWindow> windows;
    for (auto it = stacking->crbegin(); it != stacking->crend(); ++it) {
        const xcb_window_t w = *it;
        if (XQueries::cardinals(c, w, stateAtom).value_or(QList<quint32>()).contains(hiddenAtom)) continue;
        const std::optional<QRect> client = XQueries::bounds(c, root, w);
        if (!client) continue;
        QRect frame = *client;
        const auto extents = XQueries::cardinals(c, w, extentsAtom);
        // The extents come as left, right, top, bottom, so index 2 is the top. With 4, 4, 30, 4 an
        // 800x600 client at (100, 100) gets an 808x634 frame at (96, 70).
        if (extents && extents->size() == 4)
            frame.adjust(-int(extents->at(0)), -int(extents->at(2)), int(extents->at(1)),
                         int(extents->at(3)));
        ClientWindow window;
        window.id = w;
        window.frame = frame;
        if (const auto pid = XQueries::cardinals(c, w, pidAtom); pid && !pid->isEmpty())
            window.pid = qint64(pid->first());
        const auto types = XQueries::cardinals(c, w, typeAtom);
        // Only the first type decides: a window that lists a special type first and the normal one
        // as a fallback gets layer 1.
        window.layer = (!types || types->isEmpty() || types->first() == normalAtom) ? 0 : 1;
        // The property is a fraction of the full 32-bit range, so 0x7FFFFFFF gives just under 0.5;
        // without it `alpha` stays unset rather than 1.
        if (const auto opacity = XQueries::cardinals(c, w, opacityAtom); opacity && !opacity->isEmpty())
            window.alpha = double(opacity->first()) / double(0xFFFFFFFFu);
        windows.append(window);
    }
    return windows;
}

bool requestActivation(quint32 window)
{
    xcb_connection_t *c = XQueries::appConnection();
    if (!c || window == 0) return false;
    xcb_client_message_event_t event;
    // Data words not set below must be zero: the third names the requestor's own active window,
    // and 0 says there is none.
    std::memset(&event, 0, sizeof(event));
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = XQueries::atom(c, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2; // from a pager: honoured over focus-stealing prevention
    event.data.data32[1] = XCB_CURRENT_TIME;
    // The message goes to the root with the substructure masks because that is where a window
    // manager listens for requests; `event.window` alone tells which window is meant.
    xcb_send_event(c, 0, XQueries::root(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(c);
    return true;
}

bool watchActiveWindow(QObject *context, std::function<void()> changed)
{
    xcb_connection_t *c = XQueries::appConnection();
    if (!c || !context) return false;
    static ActiveWindowFilter *filter = nullptr;
    if (!filter) {
        filter = new ActiveWindowFilter;
        filter->root = XQueries::root(c);
        filter->activeAtom = XQueries::atom(c, "_NET_ACTIVE_WINDOW");
        // Property changes of the root reach this client only when it asks for them.
        xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, filter->root), nullptr);
        // Setting the mask replaces this client's whole selection on the root, so the bits already
        // held are kept; without them Qt would stop receiving root events it asked for.
        const quint32 mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
        std::free(attributes);
        xcb_change_window_attributes(c, filter->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        QCoreApplication::instance()->installNativeEventFilter(filter);
    }
    filter->subscribers.append({context, std::move(changed)});
    return true;
}

bool markStickyAbove(QWindow *window, bool fullScreen)
{
    xcb_connection_t *c = XQueries::appConnection();
    if (!c || !window) return false;
    window->create();
    const auto w = xcb_window_t(window->winId());
    const xcb_atom_t stateAtom = XQueries::atom(c, "_NET_WM_STATE");
    // The property is replaced as a whole below, so the states already there are read first and
    // kept, and none is added twice. For the same reason a later call with `fullScreen` false does
    // not take away a full-screen state set earlier.
    QList<quint32> states = XQueries::cardinals(c, w, stateAtom).value_or(QList<quint32>());
    QList<const char *> names{"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                              "_NET_WM_STATE_SKIP_PAGER"};
    if (fullScreen) names.append("_NET_WM_STATE_FULLSCREEN");
    for (const char *name : names) {
        const xcb_atom_t atom = XQueries::atom(c, name);
        if (atom != XCB_ATOM_NONE && !states.contains(atom)) states.append(atom);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, stateAtom, XCB_ATOM_ATOM, 32, quint32(states.size()),
                        states.constData());
    const quint32 allDesktops = 0xFFFFFFFFu;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XQueries::atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL,
                        32, 1, &allDesktops);
    xcb_flush(c);
    return true;
}

bool takeInputFocus(QWindow *window)
{
    xcb_connection_t *c = XQueries::appConnection();
    // X answers a focus request for a window that is not viewable with an error, hence the
    // visibility test; the handle test keeps `winId` from creating a native window as a side
    // effect.
    if (!c || !window || !window->handle() || !window->isVisible()) return false;
    // Should the window become unviewable later, the focus reverts to its parent.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
    xcb_flush(c);
    return true;
}

bool sendQueued()
{
    xcb_connection_t *c = XQueries::appConnection();
    if (!c) return false;
    xcb_flush(c);
    return true;
}

std::optional<QStringList> netWmState(QWindow *window)
{
    xcb_connection_t *c = XQueries::appConnection();
    if (!c || !window || !window->handle()) return std::nullopt;
    const auto values =
        XQueries::cardinals(c, xcb_window_t(window->winId()), XQueries::atom(c, "_NET_WM_STATE"));
    if (!values) return std::nullopt;
    QStringList names;
    for (quint32 atom : *values)
        names.append(XQueries::atomName(c, atom));
    return names;
}

std::optional<quint32> desktop(QWindow *window)
{
    xcb_connection_t *c = XQueries::appConnection();
    if (!c || !window || !window->handle()) return std::nullopt;
    const auto values =
        XQueries::cardinals(c, xcb_window_t(window->winId()), XQueries::atom(c, "_NET_WM_DESKTOP"));
    if (!values || values->isEmpty()) return std::nullopt;
    return values->first();
}

// Properties that are missing do not end the reading, unlike in `netWmState`: their lists stay
// empty and their optional fields unset. Once a native window exists, only a failed attributes
// request gives nothing.
std::optional<Applied> applied(QWindow *window)
{
    xcb_connection_t *c = XQueries::appConnection();
    if (!c || !window || !window->handle()) return std::nullopt;
    const auto w = xcb_window_t(window->winId());
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    if (!attributes) return std::nullopt;
    Applied out;
    out.overrideRedirect = attributes->override_redirect != 0;
    std::free(attributes);
    const auto names = [c](const std::optional<QList<quint32>> &atoms) {
        QStringList list;
        for (quint32 atom : atoms.value_or(QList<quint32>()))
            list.append(XQueries::atomName(c, atom));
        return list;
    };
    out.states = names(XQueries::cardinals(c, w, XQueries::atom(c, "_NET_WM_STATE")));
    out.types = names(XQueries::cardinals(c, w, XQueries::atom(c, "_NET_WM_WINDOW_TYPE")));
    if (const auto d = XQueries::cardinals(c, w, XQueries::atom(c, "_NET_WM_DESKTOP")); d && !d->isEmpty())
        out.desktop = d->first();
    // WM_HINTS: flags, then input; the input field counts only with the flags' input bit.
    constexpr quint32 inputHint = 1;
    // Hints starting 1, 0 give `input` false; hints starting 2, 1 leave it unset, because the flag
    // bit is not there.
    if (const auto hints = XQueries::cardinals(c, w, XCB_ATOM_WM_HINTS);
        hints && hints->size() >= 2 && (hints->at(0) & inputHint))
        out.input = hints->at(1) != 0;
    // A client may keep its user time on a separate window; when that pointer is missing or 0, the
    // time is read from the window itself.
    xcb_window_t timeWindow = w;
    if (const auto other = XQueries::cardinals(c, w, XQueries::atom(c, "_NET_WM_USER_TIME_WINDOW"));
        other && !other->isEmpty() && other->first() != 0)
        timeWindow = other->first();
    if (const auto time = XQueries::cardinals(c, timeWindow, XQueries::atom(c, "_NET_WM_USER_TIME"));
        time && !time->isEmpty())
        out.userTime = time->first();
    return out;
}

#else

// Without XCB the same signatures remain, so callers need no conditionals of their own; the
// results equal those of a run with no X connection.
QList<ClientWindow> clientWindowsFrontToBack()
{
    return {};
}
bool requestActivation(quint32)
{
    return false;
}
bool watchActiveWindow(QObject *, std::function<void()>)
{
    return false;
}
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
std::optional<Applied> applied(QWindow *)
{
    return std::nullopt;
}

#endif

} // namespace tessel::WindowHints
