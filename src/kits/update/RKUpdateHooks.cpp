#include "kits/update/RKUpdateHooks.h"

#include "kits/update/RKUpdateState.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace tessel::RKUpdate {

namespace {

// An empty function here means "not set"; the defaults live in the getters, so assigning an empty
// hook brings the default back. The two optionals have no default and stay empty until set.
struct UpdateHooks
{
    QMutex lock;
    BoolHook autoEnabled;
    TextHook onStatus;
    TextHook onPendingUpdate;
    PlainHook onPolicyChanged;
    BoolHook shouldDeferInstall;
    BoolHook mustNotInstallNow;
    bool holdsNoLiveWork = false;
    TextHook onJustUpdated;
    TextHook onNewerBuildInstalled;
    PlainHook endSheets;
    PlainHook onWillTerminate;
    std::optional<NoticeHook> presentNotice;
    std::optional<ConfirmHook> presentConfirm;
};

UpdateHooks &updateHooks()
{
    static UpdateHooks hooks;
    return hooks;
}

// Atomics outside the mutex, so liveWorkDeclared() and takeUndeclaredNotice() need no lock.
std::atomic<bool> liveWorkDeclaredFlag{false};
std::atomic<bool> undeclaredNoticeLoggedFlag{false};

} // namespace

BoolHook autoEnabled()
{
    QMutexLocker lock(&updateHooks().lock);
    if (updateHooks().autoEnabled) return updateHooks().autoEnabled;
    // Reads the switch when the hook is called, not when it is fetched, so a copy kept by a caller
    // follows later changes.
    return [] { return autoCheck(); };
}
void setAutoEnabled(BoolHook hook)
{
    QMutexLocker lock(&updateHooks().lock);
    // The replaced callable is destroyed here with the lock held, as in the other setters, so
    // destructors of what a hook captures must not call back into these accessors.
    updateHooks().autoEnabled = std::move(hook);
}
TextHook onStatus()
{
    QMutexLocker lock(&updateHooks().lock);
    if (updateHooks().onStatus) return updateHooks().onStatus;
    // A callable that does nothing rather than an empty std::function, which would throw
    // std::bad_function_call when called.
    return [](const QString &) {};
}
void setOnStatus(TextHook hook)
{
    QMutexLocker lock(&updateHooks().lock);
    updateHooks().onStatus = std::move(hook);
}
TextHook onPendingUpdate()
{
    QMutexLocker lock(&updateHooks().lock);
    if (updateHooks().onPendingUpdate) return updateHooks().onPendingUpdate;
    return [](const QString &) {};
}
void setOnPendingUpdate(TextHook hook)
{
    QMutexLocker lock(&updateHooks().lock);
    updateHooks().onPendingUpdate = std::move(hook);
}
PlainHook onPolicyChanged()
{
    QMutexLocker lock(&updateHooks().lock);
    if (updateHooks().onPolicyChanged) return updateHooks().onPolicyChanged;
    return [] {};
}
void setOnPolicyChanged(PlainHook hook)
{
    QMutexLocker lock(&updateHooks().lock);
    updateHooks().onPolicyChanged = std::move(hook);
}
BoolHook shouldDeferInstall()
{
    QMutexLocker lock(&updateHooks().lock);
    if (updateHooks().shouldDeferInstall) return updateHooks().shouldDeferInstall;
    // Without a host hook nothing asks for deferral, so courtesyHolds() lets the install go ahead.
    return [] { return false; };
}
void setShouldDeferInstall(BoolHook hook)
{
    QMutexLocker lock(&updateHooks().lock);
    updateHooks().shouldDeferInstall = std::move(hook);
}
BoolHook mustNotInstallNow()
{
    QMutexLocker lock(&updateHooks().lock);
    if (updateHooks().mustNotInstallNow) return updateHooks().mustNotInstallNow;
    // Without a host hook no live work is reported; liveWorkDeclared() is what tells this default
    // apart from a host that really answered.
    return [] { return false; };
}
void setMustNotInstallNow(BoolHook hook)
{
    {
        QMutexLocker lock(&updateHooks().lock);
        updateHooks().mustNotInstallNow = std::move(hook);
    }
    // Set by the call itself, whatever the hook contains, and after the new hook is in place, so a
    // thread that sees the flag also finds the hook.
    liveWorkDeclaredFlag = true;
}
bool holdsNoLiveWork()
{
    QMutexLocker lock(&updateHooks().lock);
    return updateHooks().holdsNoLiveWork;
}
void setHoldsNoLiveWork(bool holds)
{
    {
        QMutexLocker lock(&updateHooks().lock);
        updateHooks().holdsNoLiveWork = holds;
    }
    // Passing false counts as a declaration too: the flag records that the host spoke, not what it
    // said.
    liveWorkDeclaredFlag = true;
}
TextHook onJustUpdated()
{
    QMutexLocker lock(&updateHooks().lock);
    if (updateHooks().onJustUpdated) return updateHooks().onJustUpdated;
    return [](const QString &) {};
}
void setOnJustUpdated(TextHook hook)
{
    QMutexLocker lock(&updateHooks().lock);
    updateHooks().onJustUpdated = std::move(hook);
}
TextHook onNewerBuildInstalled()
{
    QMutexLocker lock(&updateHooks().lock);
    if (updateHooks().onNewerBuildInstalled) return updateHooks().onNewerBuildInstalled;
    return [](const QString &) {};
}
void setOnNewerBuildInstalled(TextHook hook)
{
    QMutexLocker lock(&updateHooks().lock);
    updateHooks().onNewerBuildInstalled = std::move(hook);
}
PlainHook endSheets()
{
    QMutexLocker lock(&updateHooks().lock);
    if (updateHooks().endSheets) return updateHooks().endSheets;
    return [] {};
}
void setEndSheets(PlainHook hook)
{
    QMutexLocker lock(&updateHooks().lock);
    updateHooks().endSheets = std::move(hook);
}
PlainHook onWillTerminate()
{
    QMutexLocker lock(&updateHooks().lock);
    if (updateHooks().onWillTerminate) return updateHooks().onWillTerminate;
    return [] {};
}
void setOnWillTerminate(PlainHook hook)
{
    QMutexLocker lock(&updateHooks().lock);
    updateHooks().onWillTerminate = std::move(hook);
}
std::optional<NoticeHook> presentNotice()
{
    QMutexLocker lock(&updateHooks().lock);
    // Handed back as an optional with no default, so the caller can tell that nobody took over the
    // notice.
    return updateHooks().presentNotice;
}
void setPresentNotice(std::optional<NoticeHook> hook)
{
    QMutexLocker lock(&updateHooks().lock);
    updateHooks().presentNotice = std::move(hook);
}
std::optional<ConfirmHook> presentConfirm()
{
    QMutexLocker lock(&updateHooks().lock);
    // Empty makes confirmInstall() show its own dialog; a set hook answers in its place.
    return updateHooks().presentConfirm;
}
void setPresentConfirm(std::optional<ConfirmHook> hook)
{
    QMutexLocker lock(&updateHooks().lock);
    updateHooks().presentConfirm = std::move(hook);
}

void resetHooksForTests()
{
    {
        QMutexLocker lock(&updateHooks().lock);
        // All hooks go back under one lock, so another thread cannot fetch a mixture of old and
        // default ones between two assignments.
        UpdateHooks &hooks = updateHooks();
        hooks.autoEnabled = {};
        hooks.onStatus = {};
        hooks.onPendingUpdate = {};
        hooks.onPolicyChanged = {};
        hooks.shouldDeferInstall = {};
        hooks.mustNotInstallNow = {};
        hooks.holdsNoLiveWork = false;
        hooks.onJustUpdated = {};
        hooks.onNewerBuildInstalled = {};
        hooks.endSheets = {};
        hooks.onWillTerminate = {};
        hooks.presentNotice.reset();
        hooks.presentConfirm.reset();
    }
    liveWorkDeclaredFlag = false;
    undeclaredNoticeLoggedFlag = false;
}

bool liveWorkDeclared()
{
    return liveWorkDeclaredFlag;
}
bool takeUndeclaredNotice()
{
    // The exchange reads and sets in one step: the first caller gets the old false and so true
    // from here, and of two threads arriving together only one does.
    return !undeclaredNoticeLoggedFlag.exchange(true);
}

} // namespace tessel::RKUpdate
