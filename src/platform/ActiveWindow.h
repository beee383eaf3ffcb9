#pragma once

#include <QtGlobal>

#include <optional>

namespace tessel {

// Which process owns the window in front: the window named by the root window's
// `_NET_ACTIVE_WINDOW`, and its `_NET_WM_PID`. Opens its own short connection to $DISPLAY, so it works
// from any thread and without an application object. Nothing when there is no X display, no active
// window or no process id on it.
namespace ActiveWindow {
[[nodiscard]] std::optional<qint64> ownerPid();
} // namespace ActiveWindow

} // namespace tessel
