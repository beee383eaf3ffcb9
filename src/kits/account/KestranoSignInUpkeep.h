#pragma once

#include <optional>

namespace tessel {

// Keeps the sign-in alive without the person: once per launch it tries the keyring hand-off and renews
// a token older than the auto-renew age, and again whenever the application becomes active and every
// hour. Process-wide flags and one hourly timer, all on the main thread; the timer is made with the
// first check and kept for the process. The main thread never reads the keychain here: the checks read
// it on the keychain's worker and continue on the main thread when the answer comes, so a slow secret
// service never holds up the launch.
class KestranoSignInUpkeep
{
public:
    static constexpr double defaultAutoRenewAge = 604800.0;
    static constexpr int lookAgainIntervalMs = 3600 * 1000;

    // Seconds; nothing turns automatic renewal off.
    [[nodiscard]] static std::optional<double> autoRenewAge();
    static void setAutoRenewAge(std::optional<double> age);
    // Main thread.
    static void keepSignInFresh();
    // Main thread; does nothing before configuration, while the gate is closed or after the first run.
    static void launchCheck();
    // Clears the once-per-process launch check and its in-flight flags.
    static void resetForTests();
};

} // namespace tessel
