#pragma once

#include <QObject>
#include <QUrl>

#include <functional>

namespace tessel::calendar {

// Where the reconnect page's return address ("tesselcalendar:…", reaching the program through the
// desktop entry's scheme handler and the single-instance hand-off) finds the reconnect flow waiting
// for it. At most one flow waits at a time; it stops waiting when its context goes, when it calls
// `stop`, or after 10 minutes, which it learns as a return of no address. Main thread.
namespace ReconnectReturn {
inline constexpr int waitLimitMs = 10 * 60 * 1000;

// Waits for the return; `returned` runs once, with the address, or with an empty URL when the wait
// ends unanswered (time up). A newer wait replaces an older one, which hears nothing.
void wait(QObject *context, std::function<void(const QUrl &)> returned);
// A shorter wait for tests (zero or less restores the 10 minutes).
void setWaitLimitForTesting(int ms);
// Ends the wait of `context` silently.
void stop(QObject *context);
[[nodiscard]] bool waiting();
// Hands a returned address to the waiting flow. True when one took it (the address is of the
// program's own scheme and a flow waits).
bool offer(const QUrl &url);
} // namespace ReconnectReturn

} // namespace tessel::calendar
