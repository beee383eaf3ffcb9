#pragma once

#include <QString>

#include <functional>

class QObject;

namespace tessel {

// The applications of the desktop, found through the freedesktop MIME associations (`xdg-mime`).
namespace DesktopApps {

// The desktop entry that opens a MIME type ("x-scheme-handler/zoommtg"), such as "zoom.desktop";
// empty when none is registered or `xdg-mime` is missing. Waits up to 3 s for the process.
[[nodiscard]] QString defaultHandler(const QString &mimeType);
// The same asked on a worker thread: `answer` runs on `context`'s thread once the process has
// answered, and never when `context` is gone by then.
void askDefaultHandler(const QString &mimeType, QObject *context,
                       std::function<void(const QString &)> answer);

} // namespace DesktopApps

} // namespace tessel
