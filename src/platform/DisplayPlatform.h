#pragma once

#include <QByteArray>

#include <functional>

namespace tessel {

// Which of Qt's platform plugins a launch asks for, decided from the environment before the application
// object exists (so it touches nothing of Qt but byte arrays). The person's own QT_QPA_PLATFORM always
// wins. Otherwise a command-line run with no display of any kind draws offscreen, and a run with an X
// display takes xcb even inside a Wayland session: the alerts' stacking, placing and desktop hints are
// X11 window properties, which a native Wayland window cannot carry. The choice is this process's alone:
// it goes to the application object among its arguments (`ApplicationArguments`), never into the
// environment that every program this one starts inherits. Main thread, at launch only.
namespace DisplayPlatform {
using Variable = std::function<QByteArray(const char *)>;
// The plugin to ask for, or an empty array to leave Qt's own choice; `variable` reads the environment.
[[nodiscard]] QByteArray choose(bool commandLineRun, const Variable &variable);
// What `choose` answers from this process's environment.
[[nodiscard]] QByteArray chosen(bool commandLineRun);
// Whether the person's session is a Wayland one, also where it offers an X display (XWayland) that
// this program then draws on: XDG_SESSION_TYPE says "wayland", or, where it says neither "wayland" nor
// "x11", WAYLAND_DISPLAY is set.
[[nodiscard]] bool waylandSession(const Variable &variable);
} // namespace DisplayPlatform

} // namespace tessel
