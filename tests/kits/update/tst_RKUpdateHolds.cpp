/*
 * Checks what happens to an update that is staged but held back: when someone counts as still
 * present, what a retry decides, when retries stop, and how the user is asked or told. The retry
 * tests make a fresh world, put in a rig that records swaps and statuses, record a pending update,
 * set the presence and host hooks, and call the retry directly. They then read the recorded swaps,
 * the pending update and whether another retry is armed. The last tests look at the message boxes
 * themselves, or at the host hook that takes their place.
 */
#include "kits/update/RKUpdate.h"
#include "kits/update/RKUpdateError.h"
#include "kits/update/UpdateTestKit.h"
#include "platform/Activation.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QtTest>

#include <atomic>

using namespace tessel;

namespace {

// Two different paths, so that a test can tell which staging is pending; aNewerStagingIsKept()
// depends on it.
const QUrl stagedA = QUrl::fromLocalFile(QStringLiteral("/tmp/RKUpdate-staged-a/tessel-calendar"));
const QUrl stagedB = QUrl::fromLocalFile(QStringLiteral("/tmp/RKUpdate-staged-b/tessel-calendar"));

// The install side of these tests: the kit's own holds, a swap that records or fails. What the hooks
// record is shared with them, since a status posted late may arrive after the rig is gone.
struct RetryRig
{
    struct Shared
    {
        // Guards the three fields below. The hooks and the test may touch them from different
        // threads, so every access in the rig takes it.
        QMutex lock;
        QStringList swaps;
        QStringList statuses;
        std::function<void()> swapFails; // throws when set
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    RetryRig()
    {
        // Only the swap is replaced, so holding, recording and claiming a pending update run the
        // kit's real code.
        RKUpdateInstallSide side = RKUpdateInstallSide::production();
        // The hook captures the shared record and not the rig, so the record lives for as long as
        // the hook does.
        side.swapAndRelaunch = [shared = shared](const QUrl &staged, bool relaunch, bool front,
                                                 const QString &mark) {
            std::function<void()> fails;
            {
                // The failure function is copied out and called after the lock is released. It may
                // call back into the kit, as aNewerStagingIsKept() does, and a status posted from
                // there would need the same lock, which is not recursive.
                QMutexLocker locked(&shared->lock);
                fails = shared->swapFails;
            }
            if (fails) fails();
            QMutexLocker locked(&shared->lock);
            // Reached only when nothing was thrown, so the list holds just the swaps that started.
            // The flags print as 1 or 0, as in "relaunch=1 front=0 mark=1.4.3".
            shared->swaps << QStringLiteral("%1 relaunch=%2 front=%3 mark=%4")
                                 .arg(staged.toLocalFile())
                                 .arg(relaunch)
                                 .arg(front)
                                 .arg(mark);
        };
        RKUpdateInstallSide::use(side);
        RKUpdate::setOnStatus([shared = shared](const QString &line) {
            QMutexLocker locked(&shared->lock);
            shared->statuses << line;
        });
    }
    // Passing an empty function makes swaps work again.
    void failSwaps(std::function<void()> fails)
    {
        QMutexLocker locked(&shared->lock);
        shared->swapFails = std::move(fails);
    }
    QStringList swapLines() const
    {
        // Returns a copy made under the lock, so a hook that adds a line later does not disturb
        // the caller.
        QMutexLocker locked(&shared->lock);
        return shared->swaps;
    }
    QStringList statuses() const
    {
        QMutexLocker locked(&shared->lock);
        return shared->statuses;
    }
};

void holdPend(const QUrl &staged = stagedA)
{
    // Build 59 is newer than the 58 that the tests install. A failing QVERIFY leaves only this
    // helper; the test is marked as failed but its next lines still run.
    QVERIFY(RKUpdate::recordPending(staged, QStringLiteral("1.4.3"), 59, std::nullopt, std::nullopt, false));
}

} // namespace

class TestRKUpdateHolds : public QObject
{
    Q_OBJECT

private slots:
    void presence_data()
    {
        QTest::addColumn<qint64>("idle");
        QTest::addColumn<bool>("heldAwake");
        QTest::addColumn<bool>("there");
        // The limit is exclusive: 899 idle seconds still count as present, 900 do not.
        QTest::addRow("899 s") << qint64(899) << false << true;
        QTest::addRow("900 s") << qint64(900) << false << false;
        // When something holds the computer awake, the limit rises from 900 to 3600 seconds. The
        // 2400 row lies between the two and counts as present only for that reason.
        QTest::addRow("3599 s, held awake") << qint64(3599) << true << true;
        QTest::addRow("3600 s, held awake") << qint64(3600) << true << false;
        QTest::addRow("2400 s, held awake") << qint64(2400) << true << true;
    }
    void presence()
    {
        QFETCH(qint64, idle);
        QFETCH(bool, heldAwake);
        QFETCH(bool, there);
        test::UpdateWorld world;
        QCOMPARE(RKUpdate::someoneStillThere(idle, heldAwake), there);
        // The same values now go in as the presence reading, so courtesyHolds() is checked against
        // the answer the plain function has just given.
        RKUpdate::setTestPresence(RKUpdate::TestPresence{idle, heldAwake});
        // The host says the app is in use; whether someone is still there decides.
        RKUpdate::setShouldDeferInstall([] { return true; });
        QCOMPARE(RKUpdate::courtesyHolds(), there);
        // Silent installs, or a host that never defers, hold nothing whatever the idle time.
        RKUpdate::setSilentWhenActive(true);
        QVERIFY(!RKUpdate::courtesyHolds());
        RKUpdate::setSilentWhenActive(false);
        RKUpdate::setShouldDeferInstall([] { return false; });
        QVERIFY(!RKUpdate::courtesyHolds());
    }

    void decision_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("autoInstall");
        QTest::addColumn<bool>("holds");
        // Kept as an int so that the enum needs no registration as a Qt meta type.
        QTest::addColumn<int>("decision");
        QTest::addRow("nothing pending") << false << true << false << int(RKUpdate::HeldRetry::stop);
        // With automatic install off the answer is stop and not wait, so the retry is not armed
        // again.
        QTest::addRow("automatic install off") << true << false << false << int(RKUpdate::HeldRetry::stop);
        QTest::addRow("a hold applies") << true << true << true << int(RKUpdate::HeldRetry::wait);
        QTest::addRow("nothing holds") << true << true << false << int(RKUpdate::HeldRetry::install);
    }
    void decision()
    {
        QFETCH(bool, pending);
        QFETCH(bool, autoInstall);
        QFETCH(bool, holds);
        QFETCH(int, decision);
        QCOMPARE(int(RKUpdate::heldRetry(pending, autoInstall, holds)), decision);
    }

    void armingTwiceArmsOnce()
    {
        test::UpdateWorld world;
        RetryRig rig;
        // Atomic because the hook may be called from a thread other than the one that reads the
        // count.
        std::atomic<int> retries{0};
        // Nothing pending: each retry asks the live-work hook once and stops.
        RKUpdate::setMustNotInstallNow([&retries] {
            ++retries;
            return false;
        });
        // A tenth of a second, so the 500 ms wait below spans about five intervals, long enough
        // for a second timer or a wrong re-arm to show up as another count.
        RKUpdate::setLiveWorkRetryInterval(0.1);
        RKUpdate::armLiveWorkRetry();
        RKUpdate::armLiveWorkRetry();
        QVERIFY(RKUpdate::isLiveWorkRetryArmed());
        QTRY_COMPARE(retries.load(), 1);
        QTest::qWait(500);
        QCOMPARE(retries.load(), 1);
        QVERIFY(!RKUpdate::isLiveWorkRetryArmed());
    }

    void retryInstallsWhenNoOneIsThere()
    {
        test::UpdateWorld world;
        // A retry is refused unless the target is an installed copy, as the "place" row of
        // retryWaits() shows.
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        RetryRig rig;
        holdPend();
        RKUpdate::setShouldDeferInstall([] { return true; });
        // Exactly at the limit: the host still asks to defer, but after 900 idle seconds nobody
        // counts as present, so the install goes ahead.
        RKUpdate::setTestPresence(RKUpdate::TestPresence{900, false});
        RKUpdate::retryHeldInstall();
        QCOMPARE(rig.swapLines(),
                 QStringList{stagedA.toLocalFile() + QStringLiteral(" relaunch=1 front=0 mark=1.4.3")});
        QVERIFY(!RKUpdate::isLiveWorkRetryArmed());
        // Statuses may be posted late, so this one is waited for, while the swap line is there as
        // soon as the retry returns.
        QTRY_VERIFY(rig.statuses().contains(QStringLiteral("installing v1.4.3… (no longer in use)")));
    }

    void retryWaits_data()
    {
        QTest::addColumn<QString>("why");
        QTest::addColumn<bool>("armed");
        QTest::addRow("someone is there") << "present" << true;
        QTest::addRow("live work: the hook re-arms") << "livework" << true;
        QTest::addRow("automatic install switched off") << "off" << false;
        QTest::addRow("not an installed copy") << "place" << false;
    }
    void retryWaits()
    {
        QFETCH(QString, why);
        QFETCH(bool, armed);
        test::UpdateWorld world;
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        RetryRig rig;
        // An hour, so an armed retry stays armed during the checks and does not fire in the middle
        // of them.
        RKUpdate::setLiveWorkRetryInterval(3600);
        holdPend();
        // Idle for 5000 seconds means nobody is there, so in every row but "present" the only
        // obstacle is the one that row sets up.
        RKUpdate::setTestPresence(
            RKUpdate::TestPresence{why == QLatin1String("present") ? 899 : 5000, false});
        RKUpdate::setShouldDeferInstall([] { return true; });
        if (why == QLatin1String("livework")) RKUpdate::setMustNotInstallNow([] { return true; });
        if (why == QLatin1String("off")) RKUpdate::setAutoInstall(false);
        if (why == QLatin1String("place"))
            RKUpdate::setTargetBundlePath(world.home() + QStringLiteral("/Downloads/tessel-calendar"));
        RKUpdate::retryHeldInstall();
        QCOMPARE(RKUpdate::isLiveWorkRetryArmed(), armed);
        QVERIFY(rig.swapLines().isEmpty());
        // Whatever stopped the install, the staged update must still be pending so that a later
        // attempt can use it.
        QVERIFY(RKUpdate::hasPendingUpdate());
        if (why == QLatin1String("place"))
            QVERIFY(world.logSentences().contains(
                QStringLiteral("held install refused: ") + world.home() +
                QStringLiteral("/Downloads/tessel-calendar is not an installable location")));
    }

    void threeFailedStartsStop()
    {
        test::UpdateWorld world;
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        RetryRig rig;
        rig.failSwaps([] { throw RKUpdateError(QStringLiteral("no shell")); });
        RKUpdate::setLiveWorkRetryInterval(3600);
        RKUpdate::setTestPresence(RKUpdate::TestPresence{5000, false});
        holdPend();
        // The first two failures arm another retry and the third does not. The update stays
        // pending after each of them, ready for the next check or for quitting.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            RKUpdate::retryHeldInstall();
            QVERIFY(RKUpdate::hasPendingUpdate());
            QCOMPARE(RKUpdate::isLiveWorkRetryArmed(), attempt < 3);
        }
        QCOMPARE(world.systemLog().count(QStringLiteral("[RKUpdate] held install failed: no shell")), 3);
        QTRY_VERIFY(rig.statuses().contains(
            QStringLiteral("v1.4.3 could not start installing; it installs at the next check or on quit")));
        // A start that works resets the count: two more failures do not stop the retries.
        rig.failSwaps({});
        RKUpdate::retryHeldInstall();
        QCOMPARE(rig.swapLines().size(), 1);
        // The start that worked used up the pending update, so a new one is needed before more
        // failures can be tried.
        holdPend();
        rig.failSwaps([] { throw RKUpdateError(QStringLiteral("no shell")); });
        RKUpdate::retryHeldInstall();
        RKUpdate::retryHeldInstall();
        // These are failures one and two of a new count. Had the count stayed at three, no retry
        // would be armed here.
        QVERIFY(RKUpdate::isLiveWorkRetryArmed());
    }

    void aNewerStagingIsKept()
    {
        test::UpdateWorld world;
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        RetryRig rig;
        // While the older staging's install starts, a newer one is held; the older is not put back over it.
        rig.failSwaps([] {
            // This runs inside the swap, when the older staging has already been taken and the
            // place for a pending update is free.
            RKUpdate::recordPending(stagedB, QStringLiteral("1.4.4"), 60, std::nullopt, std::nullopt, false);
            throw RKUpdateError(QStringLiteral("no shell"));
        });
        RKUpdate::setLiveWorkRetryInterval(3600);
        RKUpdate::setTestPresence(RKUpdate::TestPresence{5000, false});
        holdPend(stagedA);
        RKUpdate::retryHeldInstall();
        // Claiming hands out whatever is pending. stagedA here would mean that the failed start
        // had overwritten the newer 1.4.4.
        QCOMPARE(RKUpdate::claimPending()->first, stagedB);
    }

    void confirmationClosesAsLater()
    {
        test::UpdateWorld world;
        RKUpdate::setConfirmTimeoutForTests(300);
        // Empty means not answered yet, which keeps "no answer" apart from an answer of "Later"
        // (false).
        std::optional<bool> answer;
        QList<Activation::Door> doors;
        Activation::shared().setInterceptor([&doors](Activation::Door door) {
            doors.append(door);
            return false;
        });
        RKUpdate::confirmInstall(test::appcast(QStringLiteral("1.4.3"), 59),
                                 [&answer](bool yes) { answer = yes; });
        // The interceptor refers to a list local to this test, so it must be removed before the
        // test ends.
        Activation::shared().setInterceptor(nullptr);
        // The question takes the keyboard through the one activation door.
        QCOMPARE(doors, QList<Activation::Door>{Activation::Door::window});
        // The kit hands out no pointer to its box, so the test looks for a visible message box
        // among the top-level windows.
        QMessageBox *box = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<QMessageBox *>(widget); found && found->isVisible()) box = found;
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("A new version is available"));
        QCOMPARE(box->informativeText(),
                 QStringLiteral("v1.4.3 (59) is ready. Install it now? The app will relaunch."));
        QStringList buttons;
        for (QAbstractButton *button : box->buttons())
            buttons << button->text();
        // Button order follows the platform's dialog layout, so the texts are sorted before they
        // are compared.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{QStringLiteral("Install and Relaunch"), QStringLiteral("Later")}));
        QVERIFY(!box->isModal());
        QVERIFY(!answer);
        // Nobody answers: "Later".
        QTRY_COMPARE(answer, std::optional<bool>(false));
        // Back to five minutes, so that a question asked in a later test does not close itself
        // after 300 ms.
        RKUpdate::setConfirmTimeoutForTests(300000);
    }

    void noticeWithoutAHostHook()
    {
        test::UpdateWorld world;
        QList<Activation::Door> doors;
        Activation::shared().setInterceptor([&doors](Activation::Door door) {
            doors.append(door);
            return false;
        });
        RKUpdate::notice(QStringLiteral("Update failed"),
                         QStringLiteral("The update could not be installed."));
        QMessageBox *box = nullptr;
        // The box may open only after notice() has returned, so the search is repeated while
        // events are processed. The interceptor stays in place until then, or the door would be
        // missed.
        QTRY_VERIFY([&] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *found = qobject_cast<QMessageBox *>(widget); found && found->isVisible())
                    box = found;
            return box != nullptr;
        }());
        Activation::shared().setInterceptor(nullptr);
        // The notice takes the keyboard through the one activation door.
        QCOMPARE(doors, QList<Activation::Door>{Activation::Door::window});
        QCOMPARE(box->text(), QStringLiteral("Update failed"));
        QCOMPARE(box->informativeText(), QStringLiteral("The update could not be installed."));
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->standardButton(box->buttons().first()), QMessageBox::Ok);
        // It holds nothing up: no modal dialog is open.
        QVERIFY(!box->isModal());
        QVERIFY(!QApplication::activeModalWidget());
        // Nothing else closes this box during the test, and a visible one left open could be found
        // by another search for message boxes.
        box->close();
    }

    void confirmationThroughTheHost()
    {
        test::UpdateWorld world;
        QStringList asked;
        // With this hook set, the host asks the question and its return value is the answer; true
        // stands for the first of the two button texts.
        RKUpdate::setPresentConfirm(
            [&asked](const QString &title, const QString &message, const QString &yes, const QString &no) {
                asked << title << message << yes << no;
                return true;
            });
        std::optional<bool> answer;
        RKUpdate::confirmInstall(test::appcast(QStringLiteral("2.0"), 3),
                                 [&answer](bool yes) { answer = yes; });
        // Compared without waiting, since the host's answer must have been passed on by the time
        // confirmInstall() returns.
        QCOMPARE(answer, std::optional<bool>(true));
        QCOMPARE(asked,
                 (QStringList{QStringLiteral("A new version is available"),
                              QStringLiteral("v2.0 (3) is ready. Install it now? The app will relaunch."),
                              QStringLiteral("Install and Relaunch"), QStringLiteral("Later")}));
    }
};

// The message boxes need a QApplication, which this macro creates before it runs the tests when Qt
// Widgets is in use.
QTEST_MAIN(TestRKUpdateHolds)
#include "tst_RKUpdateHolds.moc"
