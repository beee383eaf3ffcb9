#pragma once

namespace tessel {

// Whether a compositing manager runs on the X display, so that translucent windows blend with what
// lies behind them: the selection "_NET_WM_CM_S<screen>" of the default screen has an owner. False
// without an X display (offscreen, Wayland without XWayland) and without xcb. Asked when a window is
// built; main thread.
namespace Compositor {
[[nodiscard]] bool running();
} // namespace Compositor

} // namespace tessel
