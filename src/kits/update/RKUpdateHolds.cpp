/*
 * Decides when a staged update may go in and drives the delayed attempt. armLiveWorkRetry() puts a
 * one-shot timer on updaterQueue(); when it fires, retryHeldInstall() asks the live-work gate,
 * then the courtesy hold, claims the pending record, asks both again and hands the folder to the
 * install side's swap. A hold met while an update is pending and automatic install is on arms the
 * next timer, so the loop runs one shot at a time. The armed flag, interval and test presence are
 * shared between threads through one mutex-guarded state.
 */
#include "kits/update/RKUpdateHolds.h"

#include "kits/update/RKUpdateCheck.h"
#include "kits/update/RKUpdateError.h"
#include "kits/update/RKUpdateInstallSide.h"
#include "kits/update/RKUpdateLog.h"
#include "kits/update/RKUpdateState.h"
#include "platform/Activation.h"
#include "platform/SystemLog.h"
#include "platform/UserIdle.h"

#include <QApplication>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QTimer>

#include <atomic>

namespace tessel::RKUpdate {

namespace {

// The mutex covers `armed`, `presence` and `intervalSeconds`. `failures` is read and written
// without it by the retry, so it must stay on one thread, and `confirmTimeoutMs` is atomic because
// the dialog reads it without the lock.
struct HoldState
{
    QMutex lock;
    bool armed = false;
    std::optional<TestPresence> presence;
    double intervalSeconds = 300;
    int failures = 0; // the worker's only
    std::atomic<int> confirmTimeoutMs{300000};
};

HoldState &holdState()
{
    static HoldState state;
    return state;
}

QString versionOrUpdate(const std::optional<QString> &version)
{
    return version && !version->isEmpty() ? QStringLiteral("v") + *version : QStringLiteral("update");
}

} // namespace

HeldRetry heldRetry(bool pending, bool autoInstall, bool holds)
{
    // Switching automatic install off ends the retry loop even with an update pending, whatever
    // the holds say.
    if (!pending || !autoInstall) return HeldRetry::stop;
    return holds ? HeldRetry::wait : HeldRetry::install;
}

bool someoneStillThere(qint64 idleSeconds, bool displayHeldAwake)
{
    // With 1000 s idle the person counts as away (1000 is not below 900), but as still there while
    // the display is held awake (1000 is below 3600).
    return idleSeconds < (displayHeldAwake ? courtesyIdleReleaseWatched : courtesyIdleRelease);
}

qint64 secondsSinceInput()
{
    return std::max<qint64>(0, UserIdle::secondsSinceInput().value_or(0));
}

bool displayHeldAwake()
{
    return UserIdle::idleInhibited().value_or(true);
}

void setTestPresence(const std::optional<TestPresence> &presence)
{
    QMutexLocker lock(&holdState().lock);
    holdState().presence = presence;
}

bool courtesyHolds()
{
    // Either early return means no hold at all: the silent switch overrides the host, and the
    // default `shouldDeferInstall` hook answers false, so idle time matters only when a host asks
    // for deferral.
    if (silentWhenActive()) return false;
    if (!shouldDeferInstall()()) return false;
    // Copied out in its own scope so that the idle queries below run without the lock.
    std::optional<TestPresence> presence;
    {
        QMutexLocker lock(&holdState().lock);
        presence = holdState().presence;
    }
    if (presence) return someoneStillThere(presence->idleSeconds, presence->displayHeldAwake);
    return someoneStillThere(secondsSinceInput(), displayHeldAwake());
}

double liveWorkRetryInterval()
{
    QMutexLocker lock(&holdState().lock);
    return holdState().intervalSeconds;
}

void setLiveWorkRetryInterval(double seconds)
{
    QMutexLocker lock(&holdState().lock);
    holdState().intervalSeconds = seconds;
}

void armLiveWorkRetry()
{
    double seconds = 0;
    {
        QMutexLocker lock(&holdState().lock);
        // Test and set happen under one lock, so two threads arming at once still start a single
        // timer.
        if (holdState().armed) return;
        holdState().armed = true;
        seconds = holdState().intervalSeconds;
    }
    // 300 s becomes 300000 ms. The clamp comes before the cast because converting a double outside
    // the int range is undefined; negative intervals become 0.
    const int ms = int(std::clamp(seconds * 1000.0, 0.0, double(INT_MAX)));
    QObject *queue = updaterQueue();
    // The timer is created from inside the queue's thread, since a Qt timer needs the event loop
    // of the thread it belongs to; the caller may be on another one.
    QMetaObject::invokeMethod(queue,
                              [queue, ms] { QTimer::singleShot(ms, queue, [] { retryHeldInstall(); }); });
}

bool isLiveWorkRetryArmed()
{
    QMutexLocker lock(&holdState().lock);
    return holdState().armed;
}

void retryHeldInstall()
{
    {
        QMutexLocker lock(&holdState().lock);
        // Cleared before anything else, or the armLiveWorkRetry() calls below would find the flag
        // set and the loop would end after one round.
        holdState().armed = false;
    }
    const bool pending = hasPendingUpdate();
    const bool install = autoInstall();
    if (mustNotInstallNow()()) {
        if (pending && install) armLiveWorkRetry();
        return;
    }
    const RKUpdateInstallSide side = RKUpdateInstallSide::current();
    switch (heldRetry(pending, install, side.courtesyHolds())) {
    case HeldRetry::stop:
        return;
    case HeldRetry::wait:
        armLiveWorkRetry();
        return;
    case HeldRetry::install:
        break;
    }
    const QString target = targetPath();
    if (!installsInPlace(target, currentHome())) {
        trace(QStringLiteral("held install refused: ") + target +
              QStringLiteral(" is not an installable location"));
        return;
    }
    const auto claimed = claimPending();
    if (!claimed) return;
    const auto &[staged, version] = *claimed;
    // Asked a second time because work may have started or the person come back since the first
    // check. The update is already claimed here, so it has to be returned before the retry is
    // armed, or the next round would find nothing pending.
    if (mustNotInstallNow()() || side.courtesyHolds()) {
        returnPending(staged);
        armLiveWorkRetry();
        return;
    }
    status(QStringLiteral("installing ") + versionOrUpdate(version) + QStringLiteral("… (no longer in use)"));
    try {
        // Relaunches without coming to the foreground, as nobody asked for this install. An
        // unknown version goes over as an empty string, which the production side turns back into
        // no version.
        side.swapAndRelaunch(staged, true, false, version.value_or(QString()));
        holdState().failures = 0;
    } catch (const std::exception &error) {
        const auto *kit = dynamic_cast<const RKUpdateError *>(&error);
        SystemLog::write(QStringLiteral("[RKUpdate] held install failed: ") +
                         (kit ? kit->description() : QString::fromUtf8(error.what())));
        returnPending(staged);
        // Failures one and two arm another retry; the third makes the count 3, which is above 2,
        // and ends the loop. The update has been returned by then, so it stays pending.
        if (++holdState().failures > 2) {
            status(versionOrUpdate(version) +
                   QStringLiteral(" could not start installing; it installs at the next check or on quit"));
            return;
        }
        armLiveWorkRetry();
    }
}

void resetHoldsForTests()
{
    QMutexLocker lock(&holdState().lock);
    holdState().armed = false;
    holdState().presence.reset();
    holdState().intervalSeconds = 300;
    holdState().failures = 0;
}

void hold(const QUrl &staged, const Appcast &entry)
{
    recordPending(staged, entry.version, entry.build, entry.notes, entry.notesURL, entry.critical);
}

void confirmInstall(const Appcast &entry, std::function<void(bool)> answer)
{
    const QString title = QStringLiteral("A new version is available");
    const QString message = QStringLiteral("v") + entry.version + QStringLiteral(" (") +
                            QString::number(entry.build) +
                            QStringLiteral(") is ready. Install it now? The app will relaunch.");
    const QString confirm = QStringLiteral("Install and Relaunch");
    const QString later = QStringLiteral("Later");
    // A host or test hook replaces the dialog entirely, and `answer` then runs before this
    // function returns.
    if (const std::optional<ConfirmHook> hook = presentConfirm()) {
        answer((*hook)(title, message, confirm, later));
        return;
    }
    // QMessageBox needs a QApplication; without one nobody can be asked, so the answer is no.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        answer(false);
        return;
    }
    auto *box = new QMessageBox;
    box->setIcon(QMessageBox::Information);
    box->setText(title);
    box->setInformativeText(message);
    QPushButton *yes = box->addButton(confirm, QMessageBox::AcceptRole);
    box->addButton(later, QMessageBox::RejectRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // Shared rather than a plain captured bool, because `reply` is copied into two connections and
    // both copies must see that an answer was given.
    auto given = std::make_shared<bool>(false);
    auto reply = [answer, given](bool value) {
        if (*given) return;
        *given = true;
        answer(value);
    };
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [reply, yes](QAbstractButton *button) { reply(button == yes); });
    // Closing deletes the box, so this turns a timeout or a closed window into "no". After a
    // button click it fires too, and `given` makes it do nothing.
    QObject::connect(box, &QObject::destroyed, [reply] { reply(false); });
    // With the box as context, the timer is dropped if the box is gone before it fires.
    QTimer::singleShot(holdState().confirmTimeoutMs.load(), box, [box] { box->close(); });
    box->show();
    Activation::shared().activateWindow(box);
}

void setConfirmTimeoutForTests(int milliseconds)
{
    holdState().confirmTimeoutMs = milliseconds;
}

} // namespace tessel::RKUpdate
