#pragma once

#include <QtGlobal>

#include <optional>

namespace tessel {

// Whether someone is at this computer: the X display's time since the last input (the screen-saver
// extension), and whether something holds the session awake (a video or a presentation). Both block
// briefly on a connection of their own, so they may be asked from any thread.
namespace UserIdle {
// Seconds since the last keyboard or pointer input; nothing when the display or its extension is
// not there.
[[nodiscard]] std::optional<qint64> secondsSinceInput();
// True when a logind inhibitor blocks "idle", or the desktop's session manager says idle is
// inhibited; nothing when neither could be asked.
[[nodiscard]] std::optional<bool> idleInhibited();
} // namespace UserIdle

} // namespace tessel
