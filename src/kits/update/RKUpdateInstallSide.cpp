#include "kits/update/RKUpdateInstallSide.h"

#include "kits/update/RKUpdateError.h"

#include <QMutex>
#include <QMutexLocker>

namespace tessel {

namespace {

constexpr const char *notBuiltYet = "the install side is not built yet";

[[noreturn]] void installSideMissing()
{
    throw RKUpdateError(QString::fromLatin1(notBuiltYet));
}

struct InstallSideSlot
{
    QMutex lock;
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
    side.downloadAndVerify = [](const RKUpdate::Appcast &) -> QUrl { installSideMissing(); };
    side.hold = [](const QUrl &, const RKUpdate::Appcast &) { installSideMissing(); };
    side.courtesyHolds = []() -> bool { installSideMissing(); };
    side.armLiveWorkRetry = [] { installSideMissing(); };
    side.confirm = [](const RKUpdate::Appcast &, const std::function<void(bool)> &) { installSideMissing(); };
    side.plainFailure = [](const RKUpdateError &error) { return error.description(); };
    side.swapAndRelaunch = [](const QUrl &, bool, bool, const QString &) { installSideMissing(); };
    side.writeRelaunchRecord = [](qint64) { installSideMissing(); };
    return side;
}

RKUpdateInstallSide RKUpdateInstallSide::current()
{
    QMutexLocker lock(&installSideSlot().lock);
    return installSideSlot().side;
}

void RKUpdateInstallSide::use(RKUpdateInstallSide side)
{
    QMutexLocker lock(&installSideSlot().lock);
    installSideSlot().side = std::move(side);
}

} // namespace tessel
