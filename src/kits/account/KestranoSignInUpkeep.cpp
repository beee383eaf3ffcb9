/*
 * Retries the keyring hand-off and the token renewal at launch, on each activation and once an
 * hour. launchCheck gets past its gates once, runs both attempts, then hooks up the activation
 * signal and the timer, which both lead to upkeepLookAgain. The two attempts share one
 * LaunchState, where an in-flight flag for each makes a new trigger drop out while an earlier
 * attempt is still running.
 */
#include "kits/account/KestranoSignInUpkeep.h"

#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoConfiguration.h"
#include "kits/account/KestranoHubClient.h"
#include "kits/account/KestranoKeyringHandoff.h"
#include "kits/account/KestranoRenewal.h"
#include "kits/account/KestranoSessionStore.h"
#include "platform/Activation.h"
#include "platform/Clock.h"
#include "platform/Keychain.h"

#include <QCoreApplication>
#include <QTimer>

namespace tessel {

namespace {
struct LaunchState
{
    bool autoRenewInFlight = false;
    bool keyringLaunchChecked = false;
    bool keyringHandoffInFlight = false;
    // Separate from keyringLaunchChecked, so that a launch check repeated after resetForTests does
    // not connect the signal or build the timer a second time.
    bool observing = false;
    QTimer *hourlyTimer = nullptr;
    std::optional<double> autoRenewAge = KestranoSignInUpkeep::defaultAutoRenewAge;
};

// Main thread.
LaunchState &launchState()
{
    static LaunchState state;
    return state;
}

void upkeepKeyringAttempt()
{
    LaunchState &state = launchState();
    if (state.keyringHandoffInFlight) return;
    state.keyringHandoffInFlight = true;
    KestranoKeyringHandoff::signIn([](bool) { launchState().keyringHandoffInFlight = false; });
}

void upkeepLookAgain()
{
    upkeepKeyringAttempt();
    KestranoSignInUpkeep::keepSignInFresh();
}
} // namespace

std::optional<double> KestranoSignInUpkeep::autoRenewAge()
{
    return launchState().autoRenewAge;
}

void KestranoSignInUpkeep::setAutoRenewAge(std::optional<double> age)
{
    launchState().autoRenewAge = age;
}

void KestranoSignInUpkeep::keepSignInFresh()
{
    LaunchState &state = launchState();
    if (state.autoRenewInFlight) return;
    state.autoRenewInFlight = true;
    // Copied here so that the worker does not touch LaunchState, which belongs to the main thread;
    // a setAutoRenewAge made meanwhile counts from the next check.
    const std::optional<double> age = state.autoRenewAge;
    // The token's age is in the keychain: read it on the keychain's worker, decide there, and come back
    // to the main thread with the outcome.
    Keychain::runOnWorker([age] {
        const std::optional<QDateTime> issued = KestranoSessionStore::tokenIssuedAt();
        if (!KestranoRenewal::renewDue(issued, Clock::now().toUTC(), age)) {
            // Nothing is due, but the flag must still be cleared, or every later check would
            // return at the top. It goes through onMain because this code runs on the worker.
            KestranoHubClient::onMain([] { launchState().autoRenewInFlight = false; });
            return;
        }
        KestranoRenewal::renewToken(
            [](const KestranoRenewal::Result &) { launchState().autoRenewInFlight = false; });
    });
}

void KestranoSignInUpkeep::launchCheck()
{
    LaunchState &state = launchState();
    if (!KestranoConfiguration::configuredProduct() || !KestranoConfiguration::configuredUrlScheme() ||
        !KestranoAccountGate::isOpen() || state.keyringLaunchChecked)
        return;
    // Set only after the gates pass, so a call made too early uses nothing up and can be repeated.
    state.keyringLaunchChecked = true;
    upkeepKeyringAttempt();
    keepSignInFresh();
    if (!state.observing) {
        state.observing = true;
        QObject::connect(&Activation::shared(), &Activation::appDidBecomeActive, QCoreApplication::instance(),
                         [](QObject *) { upkeepLookAgain(); });
        state.hourlyTimer = new QTimer(QCoreApplication::instance());
        state.hourlyTimer->setInterval(lookAgainIntervalMs);
        QObject::connect(state.hourlyTimer, &QTimer::timeout, [] { upkeepLookAgain(); });
        state.hourlyTimer->start();
    }
}

void KestranoSignInUpkeep::resetForTests()
{
    LaunchState &state = launchState();
    state.keyringLaunchChecked = false;
    state.keyringHandoffInFlight = false;
    state.autoRenewInFlight = false;
}

} // namespace tessel
