#pragma once

#include <QString>

class QObject;

#include <chrono>

namespace tessel {

// The update kit's check cycle. `start` runs once at launch on the main thread: it refuses a copy
// that is not installed, reports whether the last swap took, listens for the background-check signal
// on the session bus and schedules the first check (20 s) and the timer (every `checkInterval`).
// `checkNow` is the one entry to a check, from any thread; one check runs at a time on the kit's
// worker thread ("rk.update", for the process), and ends in one status sentence and, when a person
// asked for it, a notice.
namespace RKUpdate {

inline constexpr std::chrono::seconds firstCheckDelay{20};
inline constexpr std::chrono::seconds confirmationWait{300};
inline constexpr int swapAttemptLimit = 3;

void start();
// The updater's worker thread ("rk.update"), for the process: checks and held-install retries run there.
[[nodiscard]] QObject *updaterQueue();
void checkNow(bool interactive);
// A background check when automatic checks are on and the last one lies at least this long ago.
void checkIfStale(double olderThanSeconds = 600);
// Shows a notice on the main thread: the host's `presentNotice`, else the kit's own message box.
void notice(const QString &title, const QString &message);

// For tests: shorter waits, and the timers and listener of `start` taken down again.
void setFirstCheckDelayForTests(std::chrono::milliseconds delay);
void setConfirmationWaitForTests(std::chrono::milliseconds wait);
void stopForTests();

} // namespace RKUpdate

} // namespace tessel
