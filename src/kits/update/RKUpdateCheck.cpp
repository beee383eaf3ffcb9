/*
 * Runs update checks, from the timers or on request, through to a held or installed update.
 * `start` reports on the last swap and sets the timers; each check passes the refusals in
 * `checkNow`, is admitted as the single running one, and then works through `runCheck` on the
 * worker thread. A found update goes to `downloadAndDecide`, which holds it, asks, or swaps.
 * Hooks, notices and the confirmation are posted to the main thread, and the settings store
 * carries the last check time and the failed swap count between launches.
 */
#include "kits/update/RKUpdateCheck.h"

#include "kits/update/RKUpdateError.h"
#include "kits/update/RKUpdateFeed.h"
#include "kits/update/RKUpdateInstallSide.h"
#include "kits/update/RKUpdateLog.h"
#include "kits/update/RKUpdateNotificationListener.h"
#include "kits/update/RKUpdateSigning.h"
#include "kits/update/RKUpdateState.h"
#include "platform/Activation.h"
#include "platform/CallLog.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SystemLog.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace tessel::RKUpdate {

namespace {

} // namespace

// The check's worker: a thread with its own event loop, for the process.
QObject *updaterQueue()
{
    // The object does nothing itself: work posted to it runs in its thread, one task after
    // another, which keeps checks and requested installs from overlapping there.
    static QObject *context = [] {
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("rk.update"));
        auto *made = new QObject;
        made->moveToThread(thread);
        thread->start(QThread::LowPriority);
        // Runs while the application object is being destroyed. `quit` takes effect once the
        // current task returns, so the wait is limited to one second and a long download does not
        // hold up the exit.
        qAddPostRoutine([] {
            QThread *worker = updaterQueue()->thread();
            worker->quit();
            worker->wait(1000);
        });
        return made;
    }();
    return context;
}

namespace {

// Atomic because the main thread sets these values while the worker reads the confirmation wait.
struct CheckTiming
{
    std::atomic<qint64> firstCheckMs{std::chrono::milliseconds(firstCheckDelay).count()};
    std::atomic<qint64> confirmationMs{std::chrono::milliseconds(confirmationWait).count()};
};

CheckTiming &checkTiming()
{
    static CheckTiming timing;
    return timing;
}

// What `start` made, on the main thread.
struct StartedKit
{
    // The application object owns all three, so these pointers turn null by themselves once their
    // objects are gone.
    QPointer<QTimer> firstCheck;
    QPointer<QTimer> timer;
    QPointer<RKUpdateNotificationListener> listener;
};

StartedKit &startedKit()
{
    static StartedKit kit;
    return kit;
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString number(qint64 value)
{
    return QString::number(value);
}

// ", published Mar 1, 9:30am"; empty without a publication time.
QString publishedSuffix(const std::optional<QDateTime> &published)
{
    if (!published) return {};
    const QDateTime local = published->toLocalTime();
    // Both sides are compared in local time: a build published today shows just the hour, as in ",
    // published 9:30am", and an older one gets its date too.
    const bool today = local.date() == Clock::now().toLocalTime().date();
    const QString pattern = today ? QStringLiteral("h:mmAP") : QStringLiteral("MMM d, h:mmAP");
    // The C locale keeps English month names and the AM and PM marks whatever the system language
    // is; the replacement below relies on those marks.
    QString text = QLocale::c().toString(local, pattern);
    text.replace(QLatin1String("AM"), QLatin1String("am")).replace(QLatin1String("PM"), QLatin1String("pm"));
    return QStringLiteral(", published ") + text;
}

void backgroundCheckIfEnabled()
{
    // The first call fetches the hook and the second runs it. Asking at every tick lets the
    // setting change without restarting the timers.
    if (autoEnabled()()) checkNow(false);
}

// Step 5 of the start: how the previous swap went.
void reportPreviousSwap()
{
    Defaults &store = rkStore();
    const std::optional<QString> swappedTo = store.stringValue(QString::fromLatin1(kJustUpdatedTo));
    if (!swappedTo) return;
    // Removed before the outcome is judged, so one swap is counted by one launch and not again by
    // the next.
    store.remove(QString::fromLatin1(kJustUpdatedTo));
    const double startedAt = store.doubleOr(QString::fromLatin1(kJustUpdatedAt), 0);
    store.remove(QString::fromLatin1(kJustUpdatedAt));
    const VersionPair running = currentVersion();
    // The version the swap aimed for is running, so it worked and the failure count starts over.
    if (*swappedTo == running.version) {
        store.remove(QString::fromLatin1(kSwapFailVersion));
        store.remove(QString::fromLatin1(kSwapFailCount));
        // Times are in seconds: a start of 1000.0 and a launch at 1003.5 give "3.5 s". A missing
        // start reads as 0 and is reported as not recorded.
        const QString took = startedAt <= 0 ? QStringLiteral("(swap start not recorded)")
                                            : QString::asprintf("%.1f s (swap start to this launch)",
                                                                double(Clock::nowMs()) / 1000.0 - startedAt);
        trace(QStringLiteral("running v") + running.version + QStringLiteral(" after a swap; update took ") +
              took);
        const TextHook hook = onJustUpdated();
        const QString version = running.version;
        postMain([hook, version] { hook(version); });
        return;
    }
    // Failures are counted per version: a second failed swap to the same version makes attempt 2,
    // while another version begins at 1 again.
    const bool sameVersion = store.stringValue(QString::fromLatin1(kSwapFailVersion)) == *swappedTo;
    const qint64 attempt = sameVersion ? store.intOr(QString::fromLatin1(kSwapFailCount), 0) + 1 : 1;
    // `runCheck` reads this pair to decide whether background checks should still try this
    // version.
    store.setValue(QString::fromLatin1(kSwapFailVersion), *swappedTo);
    store.setValue(QString::fromLatin1(kSwapFailCount), attempt);
    trace(QStringLiteral("swap to v") + *swappedTo + QStringLiteral(" did not take (attempt ") +
          number(attempt) + QStringLiteral(" of ") + number(swapAttemptLimit) +
          QStringLiteral("); still running v") + running.version);
    if (attempt >= swapAttemptLimit)
        status(QStringLiteral("v") + *swappedTo + QStringLiteral(" could not be installed after ") +
               number(attempt) + QStringLiteral(" attempts. Automatic retries are paused"));
}

void postPending(const QString &version)
{
    // The hook is copied here and carried along, so replacing it before the main thread gets to
    // the call does not change who hears of this update.
    const TextHook hook = onPendingUpdate();
    postMain([hook, version] { hook(version); });
}

// Waits for the person's answer to the install confirmation; no answer in time counts as no.
bool askToInstall(const RKUpdateInstallSide &side, const Appcast &entry)
{
    // Shared between the waiting worker and the dialog on the main thread. Either side may finish
    // first, so it is held by a shared pointer and stays alive for an answer that comes after the
    // wait ended.
    struct Answer
    {
        QSemaphore given;
        std::atomic<bool> yes{false};
    };
    auto answer = std::make_shared<Answer>();
    postMain([side, entry, answer] {
        try {
            side.confirm(entry, [answer](bool yes) {
                // The answer is stored before the release, because the worker reads it as soon as
                // the semaphore lets it through.
                answer->yes = yes;
                answer->given.release();
            });
        } catch (const RKUpdateError &error) {
            trace(QStringLiteral("the install confirmation could not be shown: ") + error.description());
            // Lets the worker go on at once with a no when the question could not be shown,
            // instead of waiting out the full time.
            answer->given.release();
        }
    });
    // Blocks the calling thread, so this must not run on the main thread, where the question
    // itself has to be shown.
    const bool given = answer->given.tryAcquire(1, int(checkTiming().confirmationMs.load()));
    // Both parts count: after a timeout a late yes must not start an install the check has already
    // given up on.
    return given && answer->yes;
}

void holdAndAnnounce(const RKUpdateInstallSide &side, const QUrl &staged, const Appcast &entry,
                     const QString &line, bool announce)
{
    // Holding comes before the announcement, so a listener that reacts at once finds the update
    // pending.
    side.hold(staged, entry);
    status(line);
    if (announce) postPending(entry.version);
}

// Steps 9 to 14 of a check: download, then hold, ask or install. Throws the install side's errors.
void downloadAndDecide(const RKUpdateInstallSide &side, const Appcast &entry, bool interactive)
{
    status(QStringLiteral("downloading v") + entry.version + QStringLiteral("…"));
    // From here on the build is staged, and each path below holds it, swaps it or leaves with an
    // error.
    const QUrl staged = side.downloadAndVerify(entry);
    if (!interactive) {
        // A background check without automatic install stops here, before any question about live
        // work. A check the person asked for continues whatever this setting says.
        if (!autoInstall()) {
            holdAndAnnounce(side, staged, entry,
                            QStringLiteral("v") + entry.version + QStringLiteral(" ready to install"), true);
            return;
        }
        // The order matters: the notice is taken just when no live-work hook was declared, so a
        // declared one does not use it up.
        if (!liveWorkDeclared() && takeUndeclaredNotice())
            SystemLog::write(
                QStringLiteral("[RKUpdate] live-work hook UNDECLARED for ") + appKey() +
                QStringLiteral(": this install relaunches the app with no hold. Assign "
                               "RKUpdate.mustNotInstallNow, or set RKUpdate.holdsNoLiveWork = true "
                               "if it holds none."));
    }
    // Read after the download, which can take long enough for the person to change the switches
    // meanwhile.
    bool silent = silentWhenActive();
    bool install = autoInstall();
    if (liveWorkGateApplies(interactive, silent, install)) {
        if (mustNotInstallNow()()) {
            // Held by hand and not through `holdAndAnnounce`, because here the announcement
            // depends on the settings and the log gets a line of its own.
            side.hold(staged, entry);
            status(QStringLiteral("v") + entry.version +
                   QStringLiteral(" ready. Holding while this computer is in use"));
            SystemLog::write(QStringLiteral("[RKUpdate] holding v") + entry.version +
                             QStringLiteral(": installing now would end live work"));
            if (announcesHeldUpdate(silent, install)) postPending(entry.version);
            // Nothing else in this check comes back to the held build, so the retry must be armed
            // before returning.
            side.armLiveWorkRetry();
            return;
        }
        // Courtesy applies to background checks alone: someone who asked for the update is not
        // made to wait for an idle moment.
        if (!interactive && side.courtesyHolds()) {
            holdAndAnnounce(side, staged, entry,
                            QStringLiteral("v") + entry.version +
                                QStringLiteral(" ready. Installs on its own when you're not using the app"),
                            true);
            side.armLiveWorkRetry();
            return;
        }
    }
    // Read once more, since the hooks asked above may have taken time and the question below
    // depends on the current values.
    silent = silentWhenActive();
    install = autoInstall();
    // The question is put just when the settings call for one. A no, or no answer in time, keeps
    // the build held and announced.
    if (asksBeforeInstall(interactive, silent, install) && !askToInstall(side, entry)) {
        holdAndAnnounce(side, staged, entry,
                        QStringLiteral("v") + entry.version + QStringLiteral(" ready to install"), true);
        return;
    }
    status(QStringLiteral("installing v") + entry.version + QStringLiteral("…"));
    bool relaunch = true;
    // A separate target that is not running has nothing to bring back, so it is replaced and left
    // closed.
    if (targetBundlePath() && !targetPID()) {
        SystemLog::write(QStringLiteral("[RKUpdate] target was not running; installing without relaunch"));
        relaunch = false;
    }
    // Settings are read afresh because the question may have stayed open for the whole
    // confirmation wait.
    const bool foreground = relaunchesInFront(interactive, silentWhenActive(), autoInstall());
    side.swapAndRelaunch(staged, relaunch, foreground, entry.version);
}

void runCheck(bool interactive)
{
    // Written before the feed is fetched, so a failed check counts as a check too and
    // `checkIfStale` does not repeat it at once. The value is in seconds.
    rkStore().setValue(QString::fromLatin1(kLastCheck), double(Clock::nowMs()) / 1000.0);
    // Taken once, so every status line of this check carries the time it began, even after a long
    // download.
    const QString ts = timeStamp();
    const QString checked = QStringLiteral("checked ") + ts + QStringLiteral(" · ");
    const std::optional<Appcast> found = fetchAppcast();
    if (!found) {
        status(checked + QStringLiteral("feed unreachable"));
        // The status line goes out for every check, but a message box just for one the person
        // asked for; the branches below follow the same rule.
        if (interactive)
            notice(QStringLiteral("Couldn't reach the update feed"),
                   QStringLiteral("No update was applied. ") + feedBase() +
                       QStringLiteral(" may be unreachable from this network; the app keeps working as-is."));
        return;
    }
    const Appcast &entry = *found;
    const VersionPair running = currentVersion();
    trace(QStringLiteral("feed says v") + entry.version + QStringLiteral(" (") + number(entry.build) +
          QStringLiteral("); running v") + running.version + QStringLiteral(" (") + number(running.build) +
          QStringLiteral(") at ") + targetPath());
    if (!isNewer(entry, running)) {
        const QString suffix = publishedSuffix(entry.published);
        // Tells a copy that is ahead from one that is level. Running build 42 with 40 in the feed
        // gives "build 42 is newer than the published build 40".
        if (entry.build < running.build) {
            status(checked + QStringLiteral("build ") + number(running.build) +
                   QStringLiteral(" is newer than the published build ") + number(entry.build));
            if (interactive)
                notice(QStringLiteral("This computer is ahead of the update feed"),
                       QStringLiteral("This computer runs build ") + number(running.build) +
                           QStringLiteral(". The newest published build is ") + number(entry.build) + suffix +
                           QStringLiteral(", so other computers will not see build ") +
                           number(running.build) + QStringLiteral(" until it is published."));
        } else {
            status(checked + QStringLiteral("up to date · build ") + number(running.build) +
                   QStringLiteral(" is the newest published") + suffix);
            if (interactive)
                notice(QStringLiteral("You're up to date"),
                       QStringLiteral("Build ") + number(running.build) + QStringLiteral(" (v") +
                           running.version + QStringLiteral(") is the newest published build") + suffix +
                           QStringLiteral("."));
        }
        return;
    }
    // The installed files may have been replaced while this process still runs the old build. With
    // build 10 running and 12 both on disk and in the feed, downloading again would gain nothing,
    // so the person is told to relaunch. When the version on disk cannot be read, the check goes
    // on.
    if (const std::optional<VersionPair> disk = diskVersion(); disk && !isNewer(entry, *disk)) {
        const QString onDisk = disk->version + QStringLiteral(" (") + number(disk->build) + QLatin1Char(')');
        trace(QStringLiteral("feed v") + entry.version + QStringLiteral(" (") + number(entry.build) +
              QStringLiteral(") is not newer than the build on disk v") + onDisk +
              QStringLiteral("; leaving it"));
        status(checked + QStringLiteral("a newer build is installed (v") + disk->version +
               QStringLiteral("); relaunch to use it"));
        const TextHook hook = onNewerBuildInstalled();
        postMain([hook, onDisk] { hook(onDisk); });
        return;
    }
    Defaults &store = rkStore();
    // After the third failed swap to a version, background checks stop trying it, which avoids
    // downloading and relaunching in a loop. A requested check still tries, and another version in
    // the feed is not affected.
    if (!interactive && store.stringValue(QString::fromLatin1(kSwapFailVersion)) == entry.version &&
        store.intOr(QString::fromLatin1(kSwapFailCount), 0) > 2) {
        status(checked + QStringLiteral("v") + entry.version +
               QStringLiteral(" could not be installed. Automatic retries are paused"));
        return;
    }
    // Tested before the download, so a build this system cannot run costs no traffic.
    if (entry.minGlibc && !osAtLeast(*entry.minGlibc)) {
        status(checked + QStringLiteral("v") + entry.version + QStringLiteral(" needs glibc ") +
               *entry.minGlibc);
        if (interactive)
            notice(QStringLiteral("Update needs a newer system"), QStringLiteral("v") + entry.version +
                                                                      QStringLiteral(" requires glibc ") +
                                                                      *entry.minGlibc + QStringLiteral("."));
        return;
    }
    // The update is announced although nothing has been downloaded; a requested check goes on to
    // download regardless of the switch.
    if (!interactive && !autoDownload()) {
        status(checked + QStringLiteral("v") + entry.version + QStringLiteral(" available"));
        postPending(entry.version);
        return;
    }
    // Taken once and passed along, so download, hold and swap of one check all use the same set of
    // functions.
    const RKUpdateInstallSide side = RKUpdateInstallSide::current();
    try {
        downloadAndDecide(side, entry, interactive);
    } catch (const RKUpdateError &error) {
        // The log gets the full description, while the status line and the notice get the plain
        // wording. Catching the error here lets the worker return normally and reach `endCheck`.
        trace(QStringLiteral("update to v") + entry.version + QStringLiteral(" failed: ") +
              error.description());
        const QString plain = side.plainFailure(error);
        status(checked + QStringLiteral("v") + entry.version + QStringLiteral(" failed: ") + plain);
        if (interactive) notice(QStringLiteral("Update failed"), plain);
    }
}

} // namespace

void notice(const QString &title, const QString &message)
{
    // Read on the calling thread, often the worker, and carried to the main thread, where either
    // the hook or the message box takes over.
    const std::optional<NoticeHook> hook = presentNotice();
    postMain([hook, title, message] {
        if (hook) {
            (*hook)(title, message);
            return;
        }
        // Widgets need a QApplication; in a process without one and without a hook, the notice is
        // dropped.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return;
        // Non-modal: a notice left open holds nothing else up (an open modal dialog counts as live work).
        auto *box = new QMessageBox;
        box->setIcon(QMessageBox::Information);
        box->setText(title);
        box->setInformativeText(message);
        box->setStandardButtons(QMessageBox::Ok);
        // The box has no parent and this function keeps no pointer to it, so it has to delete
        // itself.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
        Activation::shared().activateWindow(box);
    });
}

void start()
{
    CallLog::note(QStringLiteral("RKUpdate.start"));
    // The tests up to the signing key each end the start with a log line and before any timer
    // exists, so a refused kit runs no checks by itself.
    if (appKey().isEmpty()) {
        SystemLog::write(QStringLiteral("[RKUpdate] appKey not set; updater disabled"));
        return;
    }
    if (qEnvironmentVariable("RK_UPDATE_OFF") == QLatin1String("1")) {
        SystemLog::write(QStringLiteral("[RKUpdate] RK_UPDATE_OFF=1: updater off for this process"));
        return;
    }
    // A copy that cannot be replaced says so in the updater's log whatever else would stop the kit.
    const QString path = targetPath();
    if (!installsInPlace(path, currentHome())) {
        trace(
            QStringLiteral("running from ") + path +
            QStringLiteral(", which is not an installable location (outside /opt and ~/.local/opt, or inside "
                           "another app): updater off, so the feed cannot replace this copy"));
        return;
    }
    if (!builtInPublicKey()) {
        SystemLog::write(noSigningKeyLine());
        return;
    }
    StartedKit &kit = startedKit();
    kit.listener = new RKUpdateNotificationListener(QCoreApplication::instance());
    // Must precede the timers: the first check reads the failure count that this call brings up to
    // date.
    reportPreviousSwap();

    kit.firstCheck = new QTimer(QCoreApplication::instance());
    kit.firstCheck->setSingleShot(true);
    QObject::connect(kit.firstCheck, &QTimer::timeout, kit.firstCheck, [] {
        // The timer is inside its own signal here, so it is deleted later by the event loop and
        // not on the spot.
        startedKit().firstCheck->deleteLater();
        backgroundCheckIfEnabled();
    });
    // The first check waits for its own delay, apart from the repeating timer, whose first tick
    // comes a full interval after the start.
    kit.firstCheck->start(int(checkTiming().firstCheckMs.load()));

    kit.timer = new QTimer(QCoreApplication::instance());
    // Second-granular firing is well inside the 300 s the check may drift.
    kit.timer->setTimerType(Qt::VeryCoarseTimer);
    // The interval is in seconds and the timer wants whole milliseconds in an int: 3600 s becomes
    // 3600000. Longer values stop at INT_MAX, about 24.8 days, and the lower limit of 1 keeps a
    // zero or negative interval from making a timer that fires without pause.
    kit.timer->setInterval(std::max(1, int(std::min(checkInterval() * 1000.0, double(INT_MAX)))));
    QObject::connect(kit.timer, &QTimer::timeout, kit.timer, [] { backgroundCheckIfEnabled(); });
    kit.timer->start();
}

void checkNow(bool interactive)
{
    // Repeats the tests from `start`, since a check can be requested from a menu even when the kit
    // was not started.
    if (appKey().isEmpty()) {
        trace(QStringLiteral("check requested but appKey is empty; updater disabled"));
        return;
    }
    // Without a key nothing it downloads could ever be trusted: say so now instead of after a download.
    if (!builtInPublicKey()) {
        trace(QStringLiteral("check refused: no update signing key in this build"));
        if (interactive) notice(QString::fromLatin1(noUpdaterTitle), QString::fromLatin1(noUpdaterText));
        return;
    }
    const QString path = targetPath();
    if (!installsInPlace(path, currentHome())) {
        trace(QStringLiteral("check refused: ") + path + QStringLiteral(" is not an installable location"));
        if (interactive)
            notice(
                QStringLiteral("Updates install into an installed copy"),
                QStringLiteral("This copy runs from ") + path +
                    QStringLiteral(". Updates install only into a copy in /opt or ~/.local/opt, so open that "
                                   "copy to update."));
        return;
    }
    // Admission comes last among the refusals: an admitted check occupies the single slot until
    // `endCheck`, so a return between the two would block every later check.
    switch (admitCheck()) {
    case CheckAdmission::swapScheduled:
        trace(QStringLiteral("check requested (interactive=") + yesNo(interactive) +
              QStringLiteral(") after a swap was already scheduled; not started"));
        // Sent for background checks too, unlike the notice below, which just a requested check
        // shows.
        status(QStringLiteral("an update is already installing"));
        return;
    case CheckAdmission::inFlight:
        trace(QStringLiteral("check requested (interactive=") + yesNo(interactive) +
              QStringLiteral(") while a check is already in flight; not started"));
        if (interactive)
            notice(
                QStringLiteral("Already checking for updates"),
                QStringLiteral("A check started a moment ago is still running. If it finds a newer build, it "
                               "will offer to install it."));
        return;
    case CheckAdmission::admitted:
        break;
    }
    trace(QStringLiteral("check started (interactive=") + yesNo(interactive) + QStringLiteral(", feed ") +
          feedBase() + QLatin1Char('/') + appKey() + QLatin1Char(')'));
    // Returns to the caller at once; the network and disk work happens on the worker.
    QMetaObject::invokeMethod(updaterQueue(), [interactive] {
        runCheck(interactive);
        // Frees the slot after every outcome `runCheck` returns from, including a failed download.
        endCheck();
    });
}

void checkIfStale(double olderThanSeconds)
{
    if (!autoEnabled()()) return;
    // Without a recorded check the default 0 makes the age huge, so the check runs. With a limit
    // of 3600, a last check at 1000 and the time at 4600, the age equals the limit and a check
    // starts.
    const double last = rkStore().doubleOr(QString::fromLatin1(kLastCheck), 0);
    if (double(Clock::nowMs()) / 1000.0 - last >= olderThanSeconds) checkNow(false);
}

void setFirstCheckDelayForTests(std::chrono::milliseconds delay)
{
    // Read when `start` sets its timer, so it has to be called before that.
    checkTiming().firstCheckMs = delay.count();
}

void setConfirmationWaitForTests(std::chrono::milliseconds wait)
{
    // Takes effect with the next question; a wait already under way keeps its length.
    checkTiming().confirmationMs = wait.count();
}

void stopForTests()
{
    StartedKit &kit = startedKit();
    // Deleting a null pointer does nothing, so this also works when the kit was not started or the
    // first check has already run. The worker thread is left running.
    delete kit.firstCheck.data();
    delete kit.timer.data();
    delete kit.listener.data();
}

} // namespace tessel::RKUpdate
