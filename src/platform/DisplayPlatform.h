#pragma once

#include <QByteArray>

#include <functional>

namespace tessel {

// Which of Qt's platform plugins a launch asks for, decided from the environment before the application
// object exists (so it touches nothing of Qt but byte arrays). The person's own QT_QPA_PLATFORM always
// wins. Otherwise a command-line run with no display of any kind draws offscreen, and a run with an X
// display takes xcb even inside a Wayland session: the alerts' stacking, placing and desktop hints are
// X11 window properties, which a native Wayland window cannot carry. Main thread, at launch only.
namespace DisplayPlatform {
// The plugin to ask for, or an empty array to leave Qt's own choice; `variable` reads the environment.
[[nodiscard]] QByteArray choose(bool commandLineRun, const std::function<QByteArray(const char *)> &variable);
// Sets QT_QPA_PLATFORM to what `choose` answers from this process's environment, when it answers one.
void apply(bool commandLineRun);
} // namespace DisplayPlatform

} // namespace tessel
