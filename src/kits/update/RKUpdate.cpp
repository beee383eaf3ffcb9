/*
 * Installs an already downloaded update, either at the person's request or while the application
 * quits. Both paths claim the pending update before swapping, so two calls cannot swap the same
 * build. The request hands the swap to the updater's worker, while the quit path runs it on the
 * calling thread because the process is about to end. A swap that throws gives its build back as
 * pending.
 */
#include "kits/update/RKUpdate.h"

#include "kits/update/RKUpdateError.h"
#include "kits/update/RKUpdateInstallSide.h"
#include "platform/CallLog.h"
#include "platform/SystemLog.h"

namespace tessel::RKUpdate {

namespace {

// The claimed pending update, or nothing after the refusal line when this copy is not installed.
std::optional<std::pair<QUrl, std::optional<QString>>> claimForPerson()
{
    const QString target = targetPath();
    // Tested before claiming, so a refusal leaves the pending update where it was.
    if (!installsInPlace(target, currentHome())) {
        trace(QStringLiteral("pending install refused: ") + target +
              QStringLiteral(" is not an installable location"));
        return std::nullopt;
    }
    return claimPending();
}

void swapClaimed(const QUrl &staged, const std::optional<QString> &version, bool relaunch,
                 const char *failure)
{
    try {
        // One flag serves as both relaunch and foreground: a relaunch the person asked for comes
        // to the front, and on quit neither applies.
        RKUpdateInstallSide::current().swapAndRelaunch(staged, relaunch, relaunch,
                                                       version.value_or(QString()));
    } catch (const RKUpdateError &error) {
        SystemLog::write(QString::fromLatin1(failure) + error.description());
        returnPending(staged);
    }
}

} // namespace

void installPendingNow()
{
    if (!hasPendingUpdate()) {
        checkNow(true);
        return;
    }
    const auto claimed = claimForPerson();
    if (!claimed) return;
    // The claimed values are copied into the task, since this function returns before the swap
    // runs.
    QMetaObject::invokeMethod(updaterQueue(), [staged = claimed->first, version = claimed->second] {
        swapClaimed(staged, version, true, "[RKUpdate] pending install failed: ");
    });
}

void installPendingOnQuitIfAny()
{
    CallLog::note(QStringLiteral("RKUpdate.installPendingOnQuitIfAny"));
    if (!hasPendingUpdate()) return;
    const auto claimed = claimForPerson();
    if (!claimed) return;
    swapClaimed(claimed->first, claimed->second, false, "[RKUpdate] on-quit install failed: ");
}

} // namespace tessel::RKUpdate
