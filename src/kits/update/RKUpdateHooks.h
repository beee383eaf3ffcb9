#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tessel {

// The update kit's hooks: the settable callbacks through which the host and the kit's own screens
// take part. Each has a default, so the kit works when the host sets none. Safe to set and read from
// any thread; the kit calls each one on the thread its comment names.
namespace RKUpdate {

// Hooks. Each setter replaces the hook; each getter hands back the current one (never empty), so a
// new hook can call the one it replaces.
using BoolHook = std::function<bool()>;
using TextHook = std::function<void(const QString &)>;
using PlainHook = std::function<void()>;
using NoticeHook = std::function<void(const QString &title, const QString &message)>;
using ConfirmHook = std::function<bool(const QString &title, const QString &message, const QString &confirm,
                                       const QString &cancel)>;

[[nodiscard]] BoolHook autoEnabled(); // main thread, before every automatic check
void setAutoEnabled(BoolHook hook);
[[nodiscard]] TextHook onStatus(); // main thread, every status sentence
void setOnStatus(TextHook hook);
[[nodiscard]] TextHook onPendingUpdate(); // main thread, a newer version available or ready
void setOnPendingUpdate(TextHook hook);
[[nodiscard]] PlainHook onPolicyChanged(); // main thread, after each switch write
void setOnPolicyChanged(PlainHook hook);
[[nodiscard]] BoolHook shouldDeferInstall();
void setShouldDeferInstall(BoolHook hook);
[[nodiscard]] BoolHook mustNotInstallNow(); // the check's worker thread
// Also declares the live-work hook (`liveWorkDeclared`).
void setMustNotInstallNow(BoolHook hook);
[[nodiscard]] bool holdsNoLiveWork();
// Also declares the live-work hook.
void setHoldsNoLiveWork(bool holds);
[[nodiscard]] TextHook onJustUpdated(); // main thread, at start when the last swap took
void setOnJustUpdated(TextHook hook);
[[nodiscard]] TextHook onNewerBuildInstalled(); // main thread, "1.4.3 (59)"
void setOnNewerBuildInstalled(TextHook hook);
// Main thread: ends every sheet the host's windows show, before an install the person started quits
// the application (an unattended install never does: the host counts sheets as live work).
[[nodiscard]] PlainHook endSheets();
void setEndSheets(PlainHook hook);
// Main thread: what the application does as it terminates, run by the kit when a quit for an update
// did not end the process and the kit ends it itself.
[[nodiscard]] PlainHook onWillTerminate();
void setOnWillTerminate(PlainHook hook);
[[nodiscard]] std::optional<NoticeHook> presentNotice();
void setPresentNotice(std::optional<NoticeHook> hook);
[[nodiscard]] std::optional<ConfirmHook> presentConfirm();
void setPresentConfirm(std::optional<ConfirmHook> hook);
// For tests: every hook back to its default and the live-work flags cleared.
void resetHooksForTests();

[[nodiscard]] bool liveWorkDeclared();
// True the first time only: the undeclared-hook line is written once per process.
[[nodiscard]] bool takeUndeclaredNotice();

} // namespace RKUpdate

} // namespace tessel
