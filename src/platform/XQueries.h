#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QtGlobal>

#include <optional>

struct xcb_connection_t;

namespace tessel {

// The small questions platform code asks the X server over an xcb connection: the application's own
// connection, the root window of the display's screen, atoms, 32-bit window properties and a
// window's place. The one xcb layer for `WindowHints`, `WindowList`, `ActiveWindow`, `InputFocus`,
// `Compositor` and `GlobalKeyGrab`; each call is one round trip on the connection it is given.
// Defined only in builds with the X client library; callers keep to their own
// `TESSEL_HAVE_XCB` branch. Atoms and windows are the server's 32-bit ids; 0 is none.
namespace XQueries {

// Qt's connection to the X server, or none without an application or off X11. Main thread.
[[nodiscard]] xcb_connection_t *appConnection();
// The screen $DISPLAY names after its dot (":0.1" is 1), 0 without one.
[[nodiscard]] int displayScreen();
// The root window of that screen on `c` (the last screen when there are fewer), 0 when it has none.
[[nodiscard]] quint32 root(xcb_connection_t *c);

// The atom named `name`, made when the server does not know it yet; 0 when the server does not answer.
[[nodiscard]] quint32 atom(xcb_connection_t *c, const char *name);
// The atom named `name` only when the server knows it already (a property under a name nobody made
// cannot be set on any window), else 0.
[[nodiscard]] quint32 existingAtom(xcb_connection_t *c, const char *name);
// An atom's name, empty when the server does not answer.
[[nodiscard]] QString atomName(xcb_connection_t *c, quint32 atom);

// The 32-bit values of a window's property, or nothing when the property is 0, missing or of
// another format.
[[nodiscard]] std::optional<QList<quint32>> cardinals(xcb_connection_t *c, quint32 window, quint32 property);
// The window's area in root coordinates (a managed window's client area, without its frame), or
// nothing when it is gone.
[[nodiscard]] std::optional<QRect> bounds(xcb_connection_t *c, quint32 root, quint32 window);

} // namespace XQueries

} // namespace tessel
