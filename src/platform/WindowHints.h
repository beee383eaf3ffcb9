#pragma once

#include <QList>
#include <QRect>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>

class QObject;
class QWindow;

namespace tessel {

// The X11 window-manager hints of windows that must stay in front on every desktop (the meeting
// alerts): `_NET_WM_STATE` ABOVE, STICKY, SKIP_TASKBAR and SKIP_PAGER (plus FULLSCREEN when asked)
// and `_NET_WM_DESKTOP` 0xFFFFFFFF. They are written on the window before it is first mapped, which
// is when the window manager reads them; Qt keeps atoms it finds there when it adds its own. On a
// platform other than X11 (XWayland counts as X11) nothing happens. Main thread.
namespace WindowHints {

// Writes the hints on `window`, creating its native window when needed. False when not on X11.
bool markStickyAbove(QWindow *window, bool fullScreen);

// Gives a mapped window the X input focus at once (the server's current time, so a focus change
// that the window manager made a moment ago does not outrank it). For windows the window manager
// does not manage; false when not on X11.
bool takeInputFocus(QWindow *window);

// Sends the requests queued for the X server so far (a new window, a tray's dock request) now, not
// when the event loop next waits, so the server and other clients act on them while this thread
// goes on working. False when not on X11.
bool sendQueued();

// What the window carries now, for tests: the `_NET_WM_STATE` atom names ("_NET_WM_STATE_ABOVE", ...)
// and `_NET_WM_DESKTOP`; nothing when not on X11 or the property is missing.
[[nodiscard]] std::optional<QStringList> netWmState(QWindow *window);
[[nodiscard]] std::optional<quint32> desktop(QWindow *window);

// What the X server holds for a window's native window now: what the window manager reads when the
// window is mapped, and what keeps a window out of its hands.
struct Applied
{
    bool overrideRedirect = false;
    QStringList states;              // `_NET_WM_STATE` atom names
    std::optional<quint32> desktop;  // `_NET_WM_DESKTOP`
    QStringList types;               // `_NET_WM_WINDOW_TYPE` atom names, most wanted first
    std::optional<bool> input;       // the input field of WM_HINTS, when the hints give one
    std::optional<quint32> userTime; // `_NET_WM_USER_TIME`, read where `_NET_WM_USER_TIME_WINDOW` points
    friend bool operator==(const Applied &, const Applied &) = default;
};
// The window's applied hints, creating nothing: none when not on X11 or the window has no native
// window yet.
[[nodiscard]] std::optional<Applied> applied(QWindow *window);

// One managed client window as the X server and the window manager describe it.
struct ClientWindow
{
    quint32 id = 0;
    std::optional<qint64> pid;   // `_NET_WM_PID`
    QRect frame;                 // the client with its frame extents, in root (screen) coordinates
    int layer = 0;               // 0 for normal windows (no type or `_NET_WM_WINDOW_TYPE_NORMAL`), else 1
    std::optional<double> alpha; // `_NET_WM_WINDOW_OPACITY` / 0xFFFFFFFF, when set
    friend bool operator==(const ClientWindow &, const ClientWindow &) = default;
};

// The window manager's client list (`_NET_CLIENT_LIST_STACKING`) front to back, without minimised
// windows; empty when not on X11.
[[nodiscard]] QList<ClientWindow> clientWindowsFrontToBack();

// Asks the window manager to activate `window` (a `_NET_ACTIVE_WINDOW` request from a pager, which
// window managers honour over focus-stealing prevention). False when not on X11.
bool requestActivation(quint32 window);

// Calls `changed` on the main thread whenever the root window's `_NET_ACTIVE_WINDOW` changes, until
// `context` is destroyed. False when not on X11.
bool watchActiveWindow(QObject *context, std::function<void()> changed);

} // namespace WindowHints

} // namespace tessel
