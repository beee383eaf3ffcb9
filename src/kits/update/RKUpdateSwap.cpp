/*
 * Installs a staged update by handing the work to a detached shell script that waits for this
 * process to end, then quitting the app. swapAndRelaunch checks the target, claims the swap flag,
 * starts the script and, when a relaunch is wanted, asks terminateForUpdate to close dialogs and
 * quit. An unattended quit may be put off, in which case the flag, the marks and the staged bundle
 * are all put back for a later try. relaunchIntoInstalledBuild uses the same spawn and quit steps
 * without replacing any files.
 */
#include "kits/update/RKUpdateSwap.h"

#include "kits/update/RKUpdateCardPanel.h"
#include "kits/update/RKUpdateDownload.h"
#include "kits/update/RKUpdateError.h"
#include "kits/update/RKUpdateFeed.h"
#include "kits/update/RKUpdateHolds.h"
#include "kits/update/RKUpdateLog.h"
#include "kits/update/RKUpdateState.h"
#include "kits/update/RKUpdateSwapScript.h"
#include "kits/update/RKUpdateTools.h"
#include "platform/AppBundle.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/FileSave.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <vector>

// The program must declare this itself under POSIX; it passes the app's environment on to the
// child.
extern char **environ;

namespace tessel::RKUpdate {

namespace {

// An empty `quit` or `exitProcess` selects the real action. `lock` guards the text and the two
// functions; the delay is atomic and is read without it.
struct SwapSettings
{
    QMutex lock;
    QString shell = QStringLiteral("/bin/sh");
    std::function<void()> quit;
    std::function<void(int)> exitProcess;
    std::atomic<int> refusedQuitDelayMs{3000};
};

SwapSettings &swapSettings()
{
    static SwapSettings settings;
    return settings;
}

QString swapShell()
{
    QMutexLocker lock(&swapSettings().lock);
    return swapSettings().shell;
}

void quitApplication()
{
    std::function<void()> quit;
    {
        QMutexLocker lock(&swapSettings().lock);
        // Copied out so the action runs unlocked; it may take long or call back into these
        // settings.
        quit = swapSettings().quit;
    }
    if (quit)
        quit();
    else
        QCoreApplication::exit(0);
}

void exitProcess(int status)
{
    std::function<void(int)> exit;
    {
        QMutexLocker lock(&swapSettings().lock);
        exit = swapSettings().exitProcess;
    }
    if (exit)
        exit(status);
    else
        std::exit(status);
}

// True while a modal dialog of either face is open; the update's own ready card does not count.
bool dialogOpen()
{
    // Without a QApplication there are no widgets to ask about.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return false;
    QWidget *modal = QApplication::activeModalWidget();
    return modal && !qobject_cast<RKUpdateCardPanel *>(modal);
}

} // namespace

// Starts the program in its own session with no open files of the app, and falls back to QProcess
// if posix_spawn cannot do it. It throws only when the fallback fails too. `argv` must begin with
// the program's path, because posix_spawn does not search PATH.
void spawnDetached(const QStringList &argv)
{
    std::vector<QByteArray> bytes;
    for (const QString &argument : argv)
        bytes.push_back(argument.toLocal8Bit());
    // The pointers lead into `bytes`, which must stay unchanged until the spawn has returned.
    std::vector<char *> args;
    for (QByteArray &argument : bytes)
        args.push_back(argument.data());
    args.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    int rc = posix_spawnattr_init(&attributes);
    const bool attributesMade = rc == 0;
    bool actionsMade = false;
    // A session of its own keeps the script alive when the app's session or terminal goes away.
    if (rc == 0) rc = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    if (rc == 0) {
        rc = posix_spawn_file_actions_init(&actions);
        actionsMade = rc == 0;
    }
    // Each step runs only if those before it succeeded, so `rc` keeps the first error for the log.
    if (rc == 0) rc = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (rc == 0) rc = posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (rc == 0) rc = posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Closes descriptors 3 and up, so the child does not keep the app's files, sockets or locks
    // open after the app has gone.
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // Tells a failed setup from a refused spawn in the log line below.
    const bool prepared = rc == 0;
    pid_t child = 0;
    if (prepared) rc = posix_spawn(&child, args[0], &actions, &attributes, args.data(), environ);
    // Only objects whose init succeeded may be destroyed.
    if (actionsMade) posix_spawn_file_actions_destroy(&actions);
    if (attributesMade) posix_spawnattr_destroy(&attributes);
    if (prepared && rc == 0) {
        trace(QStringLiteral("swap shim started in its own session (pid ") + QString::number(child) +
              QLatin1Char(')'));
        return;
    }
    trace(QStringLiteral("swap shim NOT in its own session: posix_spawn ") +
          (prepared ? QStringLiteral("refused") : QStringLiteral("setup failed")) + QStringLiteral(" rc=") +
          QString::number(rc) + QStringLiteral("; started with QProcess::startDetached as before"));
    QProcess process;
    process.setProgram(argv.value(0));
    process.setArguments(argv.mid(1));
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached())
        throw RKUpdateError(QStringLiteral("the swap script could not be started: ") + process.errorString());
}

// Everything that can refuse the install comes before scheduleSwap, so a refusal throws with the
// swap flag untouched. From there on, a failure to start the script must clear the flag again.
void swapAndRelaunch(const QUrl &staged, bool relaunch, bool foreground,
                     const std::optional<QString> &markVersion)
{
    const QString target = targetPath();
    if (!QFileInfo(target + QStringLiteral("/manifest.json")).isFile())
        throw RKUpdateError(QStringLiteral("not running from an app folder"));
    if (!installsInPlace(target, currentHome())) {
        trace(QStringLiteral("refused to install: ") + target +
              QStringLiteral(" is not an installable location, so an update would swap over a copy that is "
                             "not the installed app"));
        throw RKUpdateError(QStringLiteral(
            "this copy is not in /opt or ~/.local/opt, so updates install only into a copy that is"));
    }
    const QString stagedPath = staged.toLocalFile();
    if (stagedPath == QLatin1String("/dev/null"))
        throw RKUpdateError(QStringLiteral("a preview update cannot be installed"));
    // True means an earlier call already started a script. A second one would work on the same
    // folder, so this call only repeats the request to quit.
    if (scheduleSwap()) {
        trace(QStringLiteral("a swap is already staged for this process; re-asking to quit rather than "
                             "spawning a second swapper"));
        if (relaunch) postMain([] { terminateForUpdate(); });
        return;
    }

    const QFileInfo targetInfo(target);
    const QString stagedName = QFileInfo(stagedPath).fileName();
    // The installed folder takes the staged folder's name: target "/opt/Demo" with staged "Demo2"
    // ends as "/opt/Demo2". A staged path without a last name keeps the target's.
    const bool renamed = !stagedName.isEmpty() && stagedName != targetInfo.fileName();
    SwapScriptValues values;
    values.logPath = logPath();
    values.installedPath = target;
    values.finalPath = renamed ? targetInfo.path() + QLatin1Char('/') + stagedName : target;
    // When the host named another process, the script waits for that one instead of this.
    values.waitedPid = targetPID().value_or(qint32(::getpid()));
    values.cacheFolder = stagingRoot();
    values.bundleId = manifestValue(target, QStringLiteral("CFBundleIdentifier"));
    values.staging = stagedPath;
    values.stagingParent = QFileInfo(stagedPath).path();
    values.relaunch = relaunch;
    values.foreground = foreground;
    if (!relaunch) values.restartLabel = headlessRestartLabel().value_or(QString());
    values.ignoredArgs = copyCheckIgnoresArgs();
    values.stayQuitPath = stayQuitPath(values.waitedPid);
    // The stay-quit mark lives in this folder as well, so it must exist before a put-off quit
    // writes one.
    QDir().mkpath(values.cacheFolder);
    // A put-off quit of an earlier attempt is over when this one relaunches as asked. One that does not
    // relaunch (the quit's own install) leaves the mark, so the waiting relaunch still stands down.
    if (relaunch) QFile::remove(values.stayQuitPath);

    trace(QStringLiteral("swap shell spawned: waits for pid ") + QString::number(values.waitedPid) +
          QStringLiteral(", then ") + target + QStringLiteral(" <- ") + stagedPath +
          (renamed ? QStringLiteral(" (renamed to ") + values.finalPath + QLatin1Char(')') : QString()) +
          (relaunch ? (foreground ? QStringLiteral(", relaunch in front")
                                  : QStringLiteral(", relaunch in background"))
                    : QStringLiteral(", no relaunch")));
    try {
        spawnDetached({swapShell(), QStringLiteral("-c"), swapScript(values)});
    } catch (...) {
        // Without this, later attempts would take the branch for a swap already staged and quit
        // with no script waiting.
        setSwapScheduled(false);
        throw;
    }
    // Written only once the script has started, so a failed start leaves no claim of an update.
    if (markVersion) markJustUpdated(markVersion);
    if (!relaunch) return;
    if (foreground) {
        postMain([] { terminateForUpdate(); });
        return;
    }
    // An unattended install asks again on the main thread; while a dialog is open it puts the quit
    // off, gives the staging back and tries again later (the waiting script stands down on its own).
    const QString stayQuit = values.stayQuitPath;
    // Captures copies, because this runs after swapAndRelaunch has returned.
    postMain([staged, stayQuit] {
        if (terminateForUpdate(true)) return;
        // The script still waits for this process: when the person quits it later, the update
        // installs but the app they quit stays closed.
        const FileSave::Result marked = FileSave::replace(stayQuit, QByteArray());
        if (!marked.sentence.isEmpty())
            trace(QStringLiteral("the put-off install could not cancel its relaunch: ") + marked.sentence);
        // The update has not happened, so the marks written by markJustUpdated must not announce
        // it at the next launch.
        rkStore().remove(QString::fromLatin1(kJustUpdatedTo));
        rkStore().remove(QString::fromLatin1(kJustUpdatedAt));
        // The flag is cleared and the bundle put back before the retry is armed; otherwise the
        // retry would find a swap already scheduled or nothing to install.
        setSwapScheduled(false);
        returnPending(staged);
        armLiveWorkRetry();
    });
}

// True means the quit has been queued, not that the app has ended.
bool terminateForUpdate(bool background)
{
    if (background && (mustNotInstallNow()() || dialogOpen())) {
        // An unattended install never ends someone's dialog: the script's wait for this process runs
        // out and it stands down with the staging kept.
        trace(QStringLiteral("quit for the update put off: a dialog is open"));
        return false;
    }
    // Sheets and dialogs end with the app (an unattended install gets here only with none open).
    endSheets()();
    // Dialogs can be nested, so this closes the active one until none is left.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        while (QWidget *modal = QApplication::activeModalWidget()) {
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
            // The same widget is still active, so it refused to close; without this the loop would
            // never end.
            if (QApplication::activeModalWidget() == modal) break;
        }
    trace(QStringLiteral("quit requested so the staged update can install"));
    // Queued, so the dialogs just closed can unwind their own event loops first. The relaunch
    // marker is written before the quit, while the process is certain to be running.
    postMain([] {
        writeRelaunchMarker();
        quitApplication();
        const int delay = swapSettings().refusedQuitDelayMs.load();
        auto exitLater = [] {
            trace(QStringLiteral("quit was refused (an unsaved document or a delegate said no); exiting so "
                                 "the staged update can "
                                 "install"));
            // What the application does as it terminates still runs (the on-quit install among it).
            onWillTerminate()();
            flushLog();
            exitProcess(0);
        };
        // The timer fires only if the event loop still runs after the delay, which means the quit
        // did not go through. A normal quit ends the process first.
        if (QCoreApplication::instance()) QTimer::singleShot(delay, QCoreApplication::instance(), exitLater);
    });
    return true;
}

// For a newer build that is already on disk: nothing is swapped, the app only restarts into it. If
// a check fails or the helper cannot start, it returns without quitting, so the user keeps a
// running app.
void relaunchIntoInstalledBuild(bool foreground)
{
    const QString target = targetPath();
    if (!QFileInfo(target + QStringLiteral("/manifest.json")).isFile() ||
        !installsInPlace(target, currentHome()))
        return;
    const std::optional<VersionPair> disk = diskVersion();
    if (!disk) return;
    const QString exe = manifestValue(target, QStringLiteral("CFBundleExecutable"));
    // `kill -0` sends no signal and only tests whether the process exists. The loop waits at most
    // 100 times 0.2 seconds, about 20 seconds, and then starts the app whether or not the old
    // process has gone.
    const QString command =
        QStringLiteral("i=0; while kill -0 ") + QString::number(::getpid()) +
        QStringLiteral(" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.2; i=$((i+1)); done; exec setsid env ") +
        (foreground ? QStringLiteral("RK_FOREGROUND_LAUNCH=1 ") : QStringLiteral("RK_BACKGROUND_LAUNCH=1 ")) +
        shellLiteral(target + QStringLiteral("/bin/") + exe);
    try {
        spawnDetached({swapShell(), QStringLiteral("-c"), command});
    } catch (const RKUpdateError &error) {
        trace(QStringLiteral("relaunch into the installed build did not start: ") + error.description());
        return;
    }
    trace(QStringLiteral("relaunching into the installed v") + disk->version + QStringLiteral(" (") +
          QString::number(disk->build) + QStringLiteral("), ") +
          (foreground ? QStringLiteral("in front") : QStringLiteral("in the background")));
    // Marked only after the helper has started, as in swapAndRelaunch.
    markJustUpdated(disk->version);
    postMain([] { terminateForUpdate(); });
}

// The process id keeps the marks of different processes apart: 4321 gives "stay-quit.4321". The
// script receives this same path, so both sides look at one file.
QString stayQuitPath(qint64 pid)
{
    return stagingRoot() + QStringLiteral("/stay-quit.") + QString::number(pid);
}

QString relaunchRecordPath()
{
    return Paths::stateDir() + QStringLiteral("/LaunchRecord/") + AppBundle::identifier() +
           QStringLiteral(".relaunch");
}

void writeRelaunchMarker(std::optional<qint64> pid)
{
    // The identifier names the record file, so without one there is no proper place to write.
    if (AppBundle::identifier().isEmpty()) return;
    // The clock gives milliseconds and the record holds seconds: 1500 becomes 1.5.
    const QJsonObject record{{QStringLiteral("quit_epoch"), double(Clock::nowMs()) / 1000.0},
                             {QStringLiteral("by"), QStringLiteral("updater")},
                             {QStringLiteral("from_version"), AppBundle::shortVersion()},
                             {QStringLiteral("pid"), pid.value_or(qint64(::getpid()))}};
    (void)FileSave::replace(relaunchRecordPath(), QJsonDocument(record).toJson(QJsonDocument::Compact));
}

void markJustUpdated(const std::optional<QString> &version)
{
    // No version means nothing to announce, and existing marks stay as they are.
    if (!version) return;
    rkStore().setValue(QString::fromLatin1(kJustUpdatedTo), *version);
    rkStore().setValue(QString::fromLatin1(kJustUpdatedAt), double(Clock::nowMs()) / 1000.0);
}

void setSwapShellForTests(const QString &shell)
{
    QMutexLocker lock(&swapSettings().lock);
    // An empty text brings back the normal shell.
    swapSettings().shell = shell.isEmpty() ? QStringLiteral("/bin/sh") : shell;
}

void setTerminateActionsForTests(std::function<void()> quit, std::function<void(int)> exitProcess)
{
    QMutexLocker lock(&swapSettings().lock);
    // Empty functions bring back the real quit and exit.
    swapSettings().quit = std::move(quit);
    swapSettings().exitProcess = std::move(exitProcess);
}

void setRefusedQuitDelayForTests(int milliseconds)
{
    // Takes effect at the next quit; a timer already started keeps its delay.
    swapSettings().refusedQuitDelayMs = milliseconds;
}

} // namespace tessel::RKUpdate
