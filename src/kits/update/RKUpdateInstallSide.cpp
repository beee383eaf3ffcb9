/*
 * Binds the install steps to the kit's real functions and keeps the set in use in a mutex-guarded
 * slot. production() builds the table, use() replaces it, and current() hands out a copy that
 * callers such as the held-install retry then call through without the lock.
 */
#include "kits/update/RKUpdateInstallSide.h"

#include "kits/update/RKUpdateDownload.h"
#include "kits/update/RKUpdateError.h"
#include "kits/update/RKUpdateHolds.h"
#include "kits/update/RKUpdateSwap.h"
#include "kits/update/RKUpdateTools.h"

#include <QMutex>
#include <QMutexLocker>

namespace tessel {

namespace {

struct InstallSideSlot
{
    QMutex lock;
    // Starts with the real steps, so current() works without an earlier use().
    RKUpdateInstallSide side = RKUpdateInstallSide::production();
};

InstallSideSlot &installSideSlot()
{
    static InstallSideSlot slot;
    return slot;
}

} // namespace

RKUpdateInstallSide RKUpdateInstallSide::production()
{
    RKUpdateInstallSide side;
    side.downloadAndVerify = [](const RKUpdate::Appcast &entry) {
        return RKUpdate::downloadAndVerify(entry);
    };
    side.hold = [](const QUrl &staged, const RKUpdate::Appcast &entry) { RKUpdate::hold(staged, entry); };
    side.courtesyHolds = [] { return RKUpdate::courtesyHolds(); };
    side.armLiveWorkRetry = [] { RKUpdate::armLiveWorkRetry(); };
    side.confirm = [](const RKUpdate::Appcast &entry, const std::function<void(bool)> &answer) {
        RKUpdate::confirmInstall(entry, answer);
    };
    side.plainFailure = [](const RKUpdateError &error) { return RKUpdate::plainFailure(error); };
    side.swapAndRelaunch = [](const QUrl &staged, bool relaunch, bool foreground,
                              const QString &markVersion) {
        // The seam carries the version as a plain string, so an empty one stands for "unknown" and
        // becomes nullopt for the swap.
        RKUpdate::swapAndRelaunch(staged, relaunch, foreground,
                                  markVersion.isEmpty() ? std::nullopt : std::optional<QString>(markVersion));
    };
    side.writeRelaunchRecord = [](qint64 pid) { RKUpdate::writeRelaunchMarker(pid); };
    return side;
}

RKUpdateInstallSide RKUpdateInstallSide::current()
{
    QMutexLocker lock(&installSideSlot().lock);
    // Returned by value: a run that has taken its side keeps the same steps to the end, even if
    // use() is called meanwhile.
    return installSideSlot().side;
}

void RKUpdateInstallSide::use(RKUpdateInstallSide side)
{
    QMutexLocker lock(&installSideSlot().lock);
    installSideSlot().side = std::move(side);
}

} // namespace tessel
