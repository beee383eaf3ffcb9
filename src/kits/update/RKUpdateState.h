#pragma once

#include "kits/update/RKUpdateHooks.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

namespace tessel {

class Defaults;

// The update kit's process-wide configuration, policy switches and pending-update record (its hooks
// are in RKUpdateHooks). The kit is a set of free functions under `RKUpdate`, never instantiated; this
// part holds what every other part reads and writes, and does no network, file or process work itself.
//
// Configuration is written by the host on the main thread before `start()` and not changed after.
// Switches live in the kit's defaults store (`rkStore`) and may be read from any thread. The pending
// record and the run flags are guarded by one lock, so every accessor is atomic with respect to the
// others.
namespace RKUpdate {

// Configuration.
[[nodiscard]] QString feedBase(); // ServiceEndpoints::updateFeed() unless set
void setFeedBase(const QString &base);
[[nodiscard]] QString appKey();
void setAppKey(const QString &key);
[[nodiscard]] double checkInterval(); // seconds
void setCheckInterval(double seconds);
[[nodiscard]] std::optional<QString> targetBundlePath();
void setTargetBundlePath(const std::optional<QString> &path);
[[nodiscard]] std::optional<qint32> targetPID();
void setTargetPID(std::optional<qint32> pid);
[[nodiscard]] std::optional<QString> headlessRestartLabel();
void setHeadlessRestartLabel(const std::optional<QString> &label);
[[nodiscard]] QStringList copyCheckIgnoresArgs();
void setCopyCheckIgnoresArgs(const QStringList &args);
[[nodiscard]] qint64 maxHeldInstallFailures();
void setMaxHeldInstallFailures(qint64 limit);
// The app folder to update: `targetBundlePath` when set, else the folder this copy runs from.
[[nodiscard]] QString targetPath();

// The install-location rule: true when an update may replace the app folder at `path` in place.
[[nodiscard]] bool installsInPlace(const QString &path, const QString &home);
// The account's home folder, links resolved.
[[nodiscard]] QString currentHome();

// The kit's defaults store: the suite named by "NIMBREL_CAPTURE_DEFAULTS_SUITE" when that is set and
// not empty, else the standard suite. Chosen on first use, kept for the process.
[[nodiscard]] Defaults &rkStore();
// For tests: choose the store again on next use (after the environment or HOME changed).
void resetStoreForTests();

inline constexpr const char *kAutoCheck = "RKUpdateAutoCheck";
inline constexpr const char *kAutoDownload = "RKUpdateAutoDownload";
inline constexpr const char *kAutoInstall = "RKUpdateAutoInstall";
inline constexpr const char *kSilentWhenActive = "RKUpdateSilentWhenActive";
inline constexpr const char *kLastCheck = "RKUpdateLastCheck";
inline constexpr const char *kJustUpdatedTo = "RKUpdateJustUpdatedTo";
inline constexpr const char *kJustUpdatedAt = "RKUpdateJustUpdatedAt";
inline constexpr const char *kSwapFailVersion = "RKUpdateSwapFailVersion";
inline constexpr const char *kSwapFailCount = "RKUpdateSwapFailCount";

// Policy switches. Each write stores the key and then posts `onPolicyChanged` to the main thread.
[[nodiscard]] bool autoCheck();
void setAutoCheck(bool on);
[[nodiscard]] bool autoDownload();
void setAutoDownload(bool on);
[[nodiscard]] bool autoInstall();
void setAutoInstall(bool on);
[[nodiscard]] bool silentWhenActive();
void setSilentWhenActive(bool on);
[[nodiscard]] bool fullyAutomatic();
// Writes the three automatic switches in order; the hook runs once per write.
void setFullyAutomatic(bool on);
[[nodiscard]] bool installsWithoutAsking();
[[nodiscard]] std::optional<QDateTime> lastCheckDate();
// "rkupdate.<appKey>.checkForUpdates".
[[nodiscard]] QString backgroundCheckNotification();

// Policy predicates.
[[nodiscard]] bool asksBeforeInstall(bool interactive, bool silent, bool autoInstall);
[[nodiscard]] bool announcesHeldUpdate(bool silent, bool autoInstall);
[[nodiscard]] bool liveWorkGateApplies(bool interactive, bool silent, bool autoInstall);
[[nodiscard]] bool relaunchesInFront(bool interactive, bool silent, bool autoInstall);

// Runs `work` on the main thread later (at once when no application object exists).
void postMain(std::function<void()> work);

// The pending update.
struct PendingUpdate
{
    QString version;
    std::optional<qint64> build;
    bool operator==(const PendingUpdate &) const = default;
};
[[nodiscard]] bool hasPendingUpdate();
[[nodiscard]] std::optional<PendingUpdate> pendingUpdate();
[[nodiscard]] std::optional<QString> pendingUpdateVersion();
[[nodiscard]] std::optional<qint64> pendingUpdateBuild();
[[nodiscard]] std::optional<QString> pendingUpdateNotes();
[[nodiscard]] std::optional<QUrl> pendingUpdateNotesURL();
[[nodiscard]] bool pendingUpdateIsCritical();
[[nodiscard]] bool isChecking();
// Takes the staged bundle (the other fields stay) with the current version; nothing when none.
[[nodiscard]] std::optional<std::pair<QUrl, std::optional<QString>>> claimPending();

// Record writes, for the install side and the preview. `recordPending` writes the whole record (a
// build of 0 or less is stored as none) and refuses once a swap is scheduled.
bool recordPending(const QUrl &staged, const QString &version, qint64 build,
                   const std::optional<QString> &notes, const std::optional<QUrl> &notesUrl, bool critical);
// Puts a claimed bundle back when the slot is empty or holds the same bundle.
void returnPending(const QUrl &staged);
// A pending record for the user interface's preview: "/dev/null" staged, no build.
void _devStagePreview(const QString &version, const std::optional<QString> &notes,
                      const std::optional<QUrl> &notesUrl, bool critical);

// Run flags.
// Sets `inFlight` unless it or `swapScheduled` is set; answers which flag refused.
enum class CheckAdmission { admitted, swapScheduled, inFlight };
[[nodiscard]] CheckAdmission admitCheck();
void endCheck();
[[nodiscard]] bool swapScheduled();
void setSwapScheduled(bool scheduled);
// Sets `swapScheduled`; answers whether it was set already (one lock, so two callers never both see false).
[[nodiscard]] bool scheduleSwap();
// For tests: the pending record and run flags emptied.
void resetStateForTests();

} // namespace RKUpdate

} // namespace tessel
