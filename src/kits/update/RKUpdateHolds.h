#pragma once

#include "kits/update/RKUpdateFeed.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessel {

// When a staged update that waits is installed. The live-work gate (the host says installing now
// would end live work) and the courtesy hold (the app is in use and the person is still at the
// computer) keep it pending; a retry on the updater's worker every 300 s installs it once neither
// applies, and gives up after three failed starts in a row. Also the pending record's hold and
// return, and the install confirmation.
namespace RKUpdate {

enum class HeldRetry { stop, wait, install };

inline constexpr qint64 courtesyIdleRelease = 900;
inline constexpr qint64 courtesyIdleReleaseWatched = 3600;

[[nodiscard]] HeldRetry heldRetry(bool pending, bool autoInstall, bool holds);
// Away after 900 s without input, or 3600 s while something holds the session awake.
[[nodiscard]] bool someoneStillThere(qint64 idleSeconds, bool displayHeldAwake);
// Seconds since the last input; 0 (present) when it cannot be read.
[[nodiscard]] qint64 secondsSinceInput();
// Whether something holds the session awake; true when that cannot be read.
[[nodiscard]] bool displayHeldAwake();

struct TestPresence
{
    qint64 idleSeconds = 0;
    bool displayHeldAwake = false;
};
void setTestPresence(const std::optional<TestPresence> &presence);
[[nodiscard]] bool courtesyHolds();

// Seconds between a hold and its retry (300).
[[nodiscard]] double liveWorkRetryInterval();
void setLiveWorkRetryInterval(double seconds);
// Schedules one retry on the updater's worker; a second call while one is armed does nothing.
void armLiveWorkRetry();
[[nodiscard]] bool isLiveWorkRetryArmed();
// The retry itself; runs on the updater's worker (tests call it directly).
void retryHeldInstall();
// For tests: the armed flag, the failure count and the presence back to their start.
void resetHoldsForTests();

// Records the staged folder as the pending update (nothing once a swap was handed over).
void hold(const QUrl &staged, const Appcast &entry);
// Main thread: asks the person whether to install now; `answer` runs once, with false when the
// dialog closes unanswered ("Later" after 300 s).
void confirmInstall(const Appcast &entry, std::function<void(bool)> answer);
void setConfirmTimeoutForTests(int milliseconds);

} // namespace RKUpdate

} // namespace tessel
