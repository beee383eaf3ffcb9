#pragma once

#include <QString>

namespace tessel {

// The applications of the desktop, found through the freedesktop MIME associations (`xdg-mime`).
// Synchronous; main thread.
namespace DesktopApps {

// The desktop entry that opens a MIME type ("x-scheme-handler/zoommtg"), such as "zoom.desktop";
// empty when none is registered or `xdg-mime` is missing.
[[nodiscard]] QString defaultHandler(const QString &mimeType);

} // namespace DesktopApps

} // namespace tessel
