#pragma once

#include <QString>

#include <functional>

class QObject;

namespace tessel {

// The applications of the desktop, found through the freedesktop MIME associations (`xdg-mime`).
namespace DesktopApps {

// The desktop entry that opens a MIME type ("x-scheme-handler/zoommtg"), such as "zoom.desktop";
// empty when none is registered or `xdg-mime` is missing. Waits on `xdg-mime` (at most `timeoutMs`; a
// negative value: the usual 3 s): for worker threads, never the GUI thread.
[[nodiscard]] QString defaultHandler(const QString &mimeType, int timeoutMs = -1);
// The same asked on a worker thread: `answer` runs on `context`'s thread once the process has
// answered, and never when `context` is gone by then.
void askDefaultHandler(const QString &mimeType, QObject *context,
                       std::function<void(const QString &)> answer);

// The handler as last looked up (empty until a look-up has answered), without waiting; a new look-up
// starts on a worker thread, unless one for the type runs already, and the next call gives its answer.
// Any thread.
[[nodiscard]] QString lastDefaultHandler(const QString &mimeType);
// Starts a look-up on a worker thread (at launch, so that the first question finds an answer).
void lookUpInBackground(const QString &mimeType);
// Forgets the answers found so far (tests).
void forgetForTests();
// Sets the usual wait on `xdg-mime`, for a test that holds the tool and lets it answer when it chooses
// (a busy machine may take the usual 3 s before the test gets there); a negative value brings it back.
void setWaitForTests(int ms);

} // namespace DesktopApps

} // namespace tessel
