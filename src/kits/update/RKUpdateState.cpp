/*
 * Holds the update kit's process-wide state: the host's configuration, the stored policy switches,
 * and the record of a staged update with its run flags. Three function-local singletons each have
 * their own mutex, and accessors copy values out under it. A check is bracketed by admitCheck and
 * endCheck. A staged bundle goes in with recordPending, is taken with claimPending and may come
 * back through returnPending, while scheduleSwap lets a single caller start the swap. The mutexes
 * are not recursive, so no accessor may be called with its own lock held.
 */
#include "kits/update/RKUpdateState.h"

#include "platform/AppBundle.h"
#include "platform/CallLog.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/ServiceEndpoints.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace tessel::RKUpdate {

namespace {

// In seconds: 21600 is six hours.
constexpr double defaultCheckInterval = 21600;
constexpr qint64 defaultMaxHeldInstallFailures = 3;
constexpr const char *suiteVariable = "NIMBREL_CAPTURE_DEFAULTS_SUITE";

// An empty optional means the host set nothing, which readers can tell apart from a value set to
// an empty text or zero.
struct UpdateConfig
{
    QMutex lock;
    std::optional<QString> feedBase;
    QString appKey;
    double checkInterval = defaultCheckInterval;
    std::optional<QString> targetBundlePath;
    std::optional<qint32> targetPID;
    std::optional<QString> headlessRestartLabel;
    QStringList copyCheckIgnoresArgs;
    qint64 maxHeldInstallFailures = defaultMaxHeldInstallFailures;
};

UpdateConfig &updateConfig()
{
    static UpdateConfig config;
    return config;
}

// The pending record and run flags, under `stateLock`.
struct UpdateRecord
{
    QMutex stateLock;
    std::optional<QUrl> pendingStaged;
    std::optional<QString> pendingVersion;
    std::optional<qint64> pendingBuild;
    std::optional<QString> pendingMetaNotes;
    std::optional<QUrl> pendingMetaNotesURL;
    bool pendingMetaCritical = false;
    bool inFlight = false;
    bool swapScheduled = false;
};

UpdateRecord &updateRecord()
{
    static UpdateRecord record;
    return record;
}

// `store` is a borrowed pointer to a Defaults object owned elsewhere; null means the choice has
// not been made yet.
struct StoreChoice
{
    QMutex lock;
    Defaults *store = nullptr;
};

StoreChoice &storeChoice()
{
    static StoreChoice choice;
    return choice;
}

// A path with symbolic links resolved; a path that does not exist is kept as given.
QString updateResolved(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// The value is stored before the hook is posted, so a hook that reads the switch sees the new
// value. The hook runs even when the value did not change.
void writeSwitch(const char *key, bool on)
{
    rkStore().setValue(QString::fromLatin1(key), on);
    const PlainHook hook = onPolicyChanged();
    postMain([hook] { hook(); });
}

bool readSwitch(const char *key)
{
    // True when nothing is stored; a stored value of another type reads false.
    const QString name = QString::fromLatin1(key);
    // The presence test is separate because boolOr alone could not give true for a missing key and
    // false for one of the wrong type.
    if (!rkStore().contains(name)) return true;
    return rkStore().boolOr(name, false);
}

} // namespace

QString feedBase()
{
    QMutexLocker lock(&updateConfig().lock);
    // value_or evaluates its argument even when a base is set, so updateFeed() is called each
    // time, with the configuration lock held.
    return updateConfig().feedBase.value_or(ServiceEndpoints::updateFeed());
}
void setFeedBase(const QString &base)
{
    QMutexLocker lock(&updateConfig().lock);
    // An empty text still counts as set and hides the default feed.
    updateConfig().feedBase = base;
}
QString appKey()
{
    QMutexLocker lock(&updateConfig().lock);
    return updateConfig().appKey;
}
void setAppKey(const QString &key)
{
    {
        // The lock ends with this block, so the call log is written without holding it.
        QMutexLocker lock(&updateConfig().lock);
        updateConfig().appKey = key;
    }
    CallLog::note(QStringLiteral("RKUpdate.appKey ") + key);
}
double checkInterval()
{
    QMutexLocker lock(&updateConfig().lock);
    return updateConfig().checkInterval;
}
void setCheckInterval(double seconds)
{
    QMutexLocker lock(&updateConfig().lock);
    updateConfig().checkInterval = seconds;
}
std::optional<QString> targetBundlePath()
{
    QMutexLocker lock(&updateConfig().lock);
    return updateConfig().targetBundlePath;
}
void setTargetBundlePath(const std::optional<QString> &path)
{
    QMutexLocker lock(&updateConfig().lock);
    updateConfig().targetBundlePath = path;
}
std::optional<qint32> targetPID()
{
    QMutexLocker lock(&updateConfig().lock);
    return updateConfig().targetPID;
}
void setTargetPID(std::optional<qint32> pid)
{
    QMutexLocker lock(&updateConfig().lock);
    updateConfig().targetPID = pid;
}
std::optional<QString> headlessRestartLabel()
{
    QMutexLocker lock(&updateConfig().lock);
    return updateConfig().headlessRestartLabel;
}
void setHeadlessRestartLabel(const std::optional<QString> &label)
{
    QMutexLocker lock(&updateConfig().lock);
    updateConfig().headlessRestartLabel = label;
}
QStringList copyCheckIgnoresArgs()
{
    QMutexLocker lock(&updateConfig().lock);
    return updateConfig().copyCheckIgnoresArgs;
}
void setCopyCheckIgnoresArgs(const QStringList &args)
{
    QMutexLocker lock(&updateConfig().lock);
    updateConfig().copyCheckIgnoresArgs = args;
}
qint64 maxHeldInstallFailures()
{
    QMutexLocker lock(&updateConfig().lock);
    return updateConfig().maxHeldInstallFailures;
}
void setMaxHeldInstallFailures(qint64 limit)
{
    QMutexLocker lock(&updateConfig().lock);
    updateConfig().maxHeldInstallFailures = limit;
}

QString targetPath()
{
    // An explicit target wins, so a helper process can update an app folder other than the one it
    // runs from.
    return targetBundlePath().value_or(AppBundle::runningPath());
}

QString currentHome()
{
    return updateResolved(Paths::home());
}

// Accepts only a direct, non-hidden child of one of the install roots. With home "/home/u",
// "~/.local/opt/Demo" becomes "/home/u/.local/opt/Demo", and its parent "/home/u/.local/opt" is
// compared with each root; "~/.local/opt/x/Demo" has another parent and fails unless that is a
// root too.
bool installsInPlace(const QString &path, const QString &home)
{
    QString expanded = path;
    // Only the bare "~" and "~/" forms are expanded. "~name/x" stays as it is and is refused below
    // as not absolute.
    if (expanded == QLatin1String("~") || expanded.startsWith(QLatin1String("~/")))
        expanded = home + expanded.mid(1);
    // Cleaning first removes "..", doubled and trailing slashes, so the last section really is the
    // folder's name.
    const QString standard = QDir::cleanPath(expanded);
    if (!standard.startsWith(QLatin1Char('/'))) return false;
    const QString name = standard.section(QLatin1Char('/'), -1);
    // The name is empty when the path is "/" itself.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) return false;
    // Links are resolved in the parent but not in the app folder: an app folder that is a link is
    // judged by where the link lies, not by where it points. The roots are resolved the same way
    // so both sides compare alike.
    const QString parent = updateResolved(standard.section(QLatin1Char('/'), 0, -2));
    // Names compare exactly: Linux file systems are case-sensitive.
    for (const QString &root : AppBundle::roots(updateResolved(home)))
        if (parent == updateResolved(root)) return true;
    return false;
}

// The lock covers the choice, so two first callers agree on one store. It is released on return
// and does not guard later use of the reference.
Defaults &rkStore()
{
    QMutexLocker lock(&storeChoice().lock);
    if (!storeChoice().store) {
        const QString suite = qEnvironmentVariable(suiteVariable);
        storeChoice().store = suite.isEmpty() ? &Defaults::standard() : &Defaults::suite(suite);
    }
    return *storeChoice().store;
}

void resetStoreForTests()
{
    QMutexLocker lock(&storeChoice().lock);
    // Forgets only the choice; the store object and its contents stay.
    storeChoice().store = nullptr;
}

bool autoCheck()
{
    return readSwitch(kAutoCheck);
}
void setAutoCheck(bool on)
{
    writeSwitch(kAutoCheck, on);
}
bool autoDownload()
{
    return readSwitch(kAutoDownload);
}
void setAutoDownload(bool on)
{
    writeSwitch(kAutoDownload, on);
}
bool autoInstall()
{
    return readSwitch(kAutoInstall);
}
void setAutoInstall(bool on)
{
    writeSwitch(kAutoInstall, on);
}
bool silentWhenActive()
{
    // Unlike the three automatic switches, this one is off until someone turns it on, so it does
    // not go through readSwitch.
    return rkStore().boolOr(QString::fromLatin1(kSilentWhenActive), false);
}
void setSilentWhenActive(bool on)
{
    writeSwitch(kSilentWhenActive, on);
}
bool fullyAutomatic()
{
    // Three separate reads, not one snapshot: a write from another thread can fall between them.
    return autoCheck() && autoDownload() && autoInstall();
}
void setFullyAutomatic(bool on)
{
    writeSwitch(kAutoCheck, on);
    writeSwitch(kAutoDownload, on);
    writeSwitch(kAutoInstall, on);
}
bool installsWithoutAsking()
{
    return silentWhenActive() && autoInstall();
}
std::optional<QDateTime> lastCheckDate()
{
    const double seconds = rkStore().doubleOr(QString::fromLatin1(kLastCheck), 0);
    // Nothing stored reads as 0, which means no check has been recorded.
    if (seconds <= 0) return std::nullopt;
    // The store keeps seconds since the epoch, possibly with a fraction: 1.5 becomes 1500
    // milliseconds.
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000));
}
QString backgroundCheckNotification()
{
    return QStringLiteral("rkupdate.") + appKey() + QStringLiteral(".checkForUpdates");
}

bool asksBeforeInstall(bool interactive, bool silent, bool autoInstall)
{
    // Only an interactive run asks, and not even that when both `silent` and `autoInstall` are on.
    // With `silent` on but `autoInstall` off it still asks.
    return interactive && !(silent && autoInstall);
}
bool announcesHeldUpdate(bool silent, bool autoInstall)
{
    return !(silent && autoInstall);
}
bool liveWorkGateApplies(bool interactive, bool silent, bool autoInstall)
{
    // The exact opposite of asksBeforeInstall: the gate applies whenever nobody is asked. Change
    // the two together.
    return !interactive || (silent && autoInstall);
}
bool relaunchesInFront(bool interactive, bool silent, bool autoInstall)
{
    return asksBeforeInstall(interactive, silent, autoInstall);
}

// With an application object the work is queued even when the caller is already on the main
// thread, so it starts only after control returns to the event loop. Without one it runs inside
// this call, on the caller's thread, so do not call this with a lock held that `work` needs.
void postMain(std::function<void()> work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

bool hasPendingUpdate()
{
    QMutexLocker lock(&updateRecord().stateLock);
    return updateRecord().pendingStaged.has_value();
}
std::optional<PendingUpdate> pendingUpdate()
{
    QMutexLocker lock(&updateRecord().stateLock);
    const UpdateRecord &record = updateRecord();
    // Both the bundle and its version are needed. After claimPending this gives nothing, although
    // pendingUpdateVersion still answers.
    if (!record.pendingStaged || !record.pendingVersion) return std::nullopt;
    return PendingUpdate{*record.pendingVersion, record.pendingBuild};
}
std::optional<QString> pendingUpdateVersion()
{
    QMutexLocker lock(&updateRecord().stateLock);
    return updateRecord().pendingVersion;
}
std::optional<qint64> pendingUpdateBuild()
{
    QMutexLocker lock(&updateRecord().stateLock);
    return updateRecord().pendingBuild;
}
std::optional<QString> pendingUpdateNotes()
{
    QMutexLocker lock(&updateRecord().stateLock);
    return updateRecord().pendingMetaNotes;
}
std::optional<QUrl> pendingUpdateNotesURL()
{
    QMutexLocker lock(&updateRecord().stateLock);
    return updateRecord().pendingMetaNotesURL;
}
bool pendingUpdateIsCritical()
{
    QMutexLocker lock(&updateRecord().stateLock);
    return updateRecord().pendingMetaCritical;
}
bool isChecking()
{
    QMutexLocker lock(&updateRecord().stateLock);
    return updateRecord().inFlight;
}

// Reading and clearing the slot under one lock means two callers cannot both get the same bundle.
std::optional<std::pair<QUrl, std::optional<QString>>> claimPending()
{
    QMutexLocker lock(&updateRecord().stateLock);
    UpdateRecord &record = updateRecord();
    if (!record.pendingStaged) return std::nullopt;
    const QUrl staged = *record.pendingStaged;
    record.pendingStaged.reset();
    return std::make_pair(staged, record.pendingVersion);
}

bool recordPending(const QUrl &staged, const QString &version, qint64 build,
                   const std::optional<QString> &notes, const std::optional<QUrl> &notesUrl, bool critical)
{
    QMutexLocker lock(&updateRecord().stateLock);
    UpdateRecord &record = updateRecord();
    // A scheduled swap already has its bundle, so the record is left untouched and the caller
    // learns from false that nothing was stored.
    if (record.swapScheduled) return false;
    record.pendingStaged = staged;
    record.pendingVersion = version;
    record.pendingBuild = build > 0 ? std::optional<qint64>(build) : std::nullopt;
    record.pendingMetaNotes = notes;
    record.pendingMetaNotesURL = notesUrl;
    record.pendingMetaCritical = critical;
    return true;
}

void returnPending(const QUrl &staged)
{
    QMutexLocker lock(&updateRecord().stateLock);
    UpdateRecord &record = updateRecord();
    // A different bundle recorded since the claim wins. If A was claimed and B recorded meanwhile,
    // returning A changes nothing.
    if (!record.pendingStaged || *record.pendingStaged == staged) record.pendingStaged = staged;
}

void _devStagePreview(const QString &version, const std::optional<QString> &notes,
                      const std::optional<QUrl> &notesUrl, bool critical)
{
    QMutexLocker lock(&updateRecord().stateLock);
    UpdateRecord &record = updateRecord();
    // This path marks the record as a preview: swapAndRelaunch refuses it, so a preview is never
    // installed.
    record.pendingStaged = QUrl::fromLocalFile(QStringLiteral("/dev/null"));
    record.pendingVersion = version;
    record.pendingBuild.reset();
    record.pendingMetaNotes = notes;
    record.pendingMetaNotesURL = notesUrl;
    record.pendingMetaCritical = critical;
}

CheckAdmission admitCheck()
{
    QMutexLocker lock(&updateRecord().stateLock);
    UpdateRecord &record = updateRecord();
    // Tested first, so when both flags are set the caller hears about the swap.
    if (record.swapScheduled) return CheckAdmission::swapScheduled;
    if (record.inFlight) return CheckAdmission::inFlight;
    record.inFlight = true;
    return CheckAdmission::admitted;
}
// Owed once for each admitted check; without it every later check is refused as inFlight. A caller
// that was refused must not call it, as that would clear the flag of the check still running.
void endCheck()
{
    QMutexLocker lock(&updateRecord().stateLock);
    updateRecord().inFlight = false;
}
bool swapScheduled()
{
    QMutexLocker lock(&updateRecord().stateLock);
    return updateRecord().swapScheduled;
}
void setSwapScheduled(bool scheduled)
{
    QMutexLocker lock(&updateRecord().stateLock);
    updateRecord().swapScheduled = scheduled;
}

// False means the caller now owns the swap and must clear the flag with setSwapScheduled(false) if
// it fails to start it.
bool scheduleSwap()
{
    QMutexLocker lock(&updateRecord().stateLock);
    const bool was = updateRecord().swapScheduled;
    updateRecord().swapScheduled = true;
    return was;
}

// Covers the record and flags only; the configuration and the stored switches keep their values.
void resetStateForTests()
{
    QMutexLocker lock(&updateRecord().stateLock);
    UpdateRecord &record = updateRecord();
    record.pendingStaged.reset();
    record.pendingVersion.reset();
    record.pendingBuild.reset();
    record.pendingMetaNotes.reset();
    record.pendingMetaNotesURL.reset();
    record.pendingMetaCritical = false;
    record.inFlight = false;
    record.swapScheduled = false;
}

} // namespace tessel::RKUpdate
