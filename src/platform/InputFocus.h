#pragma once

class QWindow;

namespace tessel {

// Gives the keyboard to a shown window straight from the X server, for a window whose activation did
// not arrive: the window manager passed it over, or the toolkit missed the focus-in of a window shown
// again right after it was hidden. Does nothing without X11 or for a window not on screen. Main thread.
namespace InputFocus {
// True when the request went to the server.
bool take(QWindow *window);
} // namespace InputFocus

} // namespace tessel
