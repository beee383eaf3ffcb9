#pragma once

#include <QStringList>
#include <QtGlobal>

#include <optional>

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

} // namespace WindowHints

} // namespace tessel
