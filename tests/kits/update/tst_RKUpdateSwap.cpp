/*
 * Drives the step that replaces the installed app: refusals, the start of the swap script, the
 * quit that follows, and the routes into it from a pending update. Each test builds a
 * test::UpdateWorld with an installed copy, and most stage a newer one and then call
 * swapAndRelaunch or an install entry point. ShellStub takes the place of the shell and
 * TerminateRecorder that of the quit, so the process survives and the effects can be read from
 * counters, stored keys, marker files and log sentences. Starts and quits arrive asynchronously,
 * so the tests wait for them.
 */
#include "kits/update/RKUpdate.h"
#include "kits/update/RKUpdateCardPanel.h"
#include "kits/update/RKUpdateError.h"
#include "kits/update/RKUpdateExperience.h"
#include "kits/update/RKUpdateSwap.h"
#include "kits/update/SwapTestKit.h"
#include "kits/update/UpdateTestKit.h"
#include "platform/CallLog.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

using namespace tessel;

namespace {

// A stand-in for /bin/sh that records each start (one line per script) instead of running it.
class ShellStub
{
public:
    // Writes a small executable script into the given folder and makes the updater use it as its
    // shell. Each run appends the line "started" to the record file beside it, and whatever script
    // it is handed is ignored.
    explicit ShellStub(const QString &folder)
        : m_path(folder + QStringLiteral("/sh-stub")), m_record(folder + QStringLiteral("/sh-stub.record"))
    {
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly))
            file.write(("#!/bin/sh\necho started >> '" + m_record + "'\n").toUtf8());
        // Closing comes before the first start: it flushes the text to disk, and Linux refuses to
        // execute a file that is still open for writing.
        file.close();
        // Without the owner's execute permission the stub could not be started at all.
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        RKUpdate::setSwapShellForTests(m_path);
    }
    // Ends the override when the test's scope closes, also when a failed check returns early.
    ~ShellStub() { RKUpdate::setSwapShellForTests(QString()); }
    [[nodiscard]] int starts() const { return int(test::readAll(m_record).count("started")); }
    // Waits for at least the given number of starts, so one start too many also satisfies it.
    // Tests that need an exact number compare starts() afterwards.
    bool waitForStarts(int count) const
    {
        return QTest::qWaitFor([&] { return starts() >= count; }, tessel::test::mustComeMs);
    }

private:
    QString m_path;
    QString m_record;
};

// Quitting and ending the process, recorded instead of done.
struct TerminateRecorder
{
    int quits = 0;
    QList<int> exits;
    // The recorded actions capture this object, so it has to stay alive and in place until the
    // destructor takes them away again. Quits are counted; exits keep their status codes in order.
    TerminateRecorder()
    {
        RKUpdate::setTerminateActionsForTests([this] { ++quits; },
                                              [this](int status) { exits.append(status); });
        // The delay after which a quit without effect counts as refused is cut to 200, so tests
        // see the forced exit soon. The destructor sets it to 3000.
        RKUpdate::setRefusedQuitDelayForTests(200);
    }
    ~TerminateRecorder()
    {
        RKUpdate::setTerminateActionsForTests({}, {});
        RKUpdate::setRefusedQuitDelayForTests(3000);
    }
};

// Creates an app folder of version 1.4.3, build 59, which is newer than the 1.4.2, build 58, that
// the tests install. The name becomes the last part of the path, so passing another one stages an
// update whose folder name differs from the installed one.
QUrl stagedIn(const test::UpdateWorld &world, const QString &name = QStringLiteral("tessel-calendar"))
{
    const QString folder =
        world.home() + QStringLiteral("/.cache/tessel-calendar/RKUpdate/RKUpdate-x/") + name;
    test::makeAppFolder(folder, QStringLiteral("1.4.3"), QStringLiteral("59"));
    return QUrl::fromLocalFile(folder);
}

// Turns an updater error into its text for comparison. If nothing is thrown the result is an empty
// string, so a test expecting a message fails; exceptions of other types pass through.
QString thrown(const std::function<void()> &work)
{
    try {
        work();
    } catch (const RKUpdateError &error) {
        return error.description();
    }
    return {};
}

} // namespace

class TestRKUpdateSwap : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data()
    {
        // The situation is a key that the test turns into a setup; the message is the exact error
        // text expected from it.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        QTest::addRow("no app folder") << "bare"
                                       << "not running from an app folder";
        QTest::addRow("not installed")
            << "downloads"
            << "this copy is not in /opt or ~/.local/opt, so updates install only into a copy that is";
        QTest::addRow("a preview record") << "preview"
                                          << "a preview update cannot be installed";
    }
    void refusals()
    {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        test::UpdateWorld world;
        ShellStub shell(world.home());
        QString target = world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        // Without its manifest the target no longer counts as an app folder, although the folder
        // itself is still there.
        if (situation == QLatin1String("bare")) QFile::remove(target + QStringLiteral("/manifest.json"));
        if (situation == QLatin1String("downloads")) {
            // This copy is complete, manifest included, so the refusal can come only from where it
            // lies.
            target = world.home() + QStringLiteral("/Downloads/tessel-calendar");
            QVERIFY(test::makeAppFolder(target, QStringLiteral("1.4.2"), QStringLiteral("58")));
            RKUpdate::setTargetBundlePath(target);
        }
        const QUrl staged = situation == QLatin1String("preview")
                                ? QUrl::fromLocalFile(QStringLiteral("/dev/null"))
                                : stagedIn(world);
        // Relaunch and foreground are both asked for, which shows that even an install the person
        // wants is refused here.
        QCOMPARE(thrown([&] { RKUpdate::swapAndRelaunch(staged, true, true, QStringLiteral("1.4.3")); }),
                 message);
        // A refusal has to come before any lasting effect: no flag that would block later
        // attempts, no mark of a finished update and no script started.
        QVERIFY(!RKUpdate::swapScheduled());
        QVERIFY(!RKUpdate::rkStore().contains(QString::fromLatin1(RKUpdate::kJustUpdatedTo)));
        QCOMPARE(shell.starts(), 0);
        if (situation == QLatin1String("downloads"))
            QVERIFY(world.logSentences().contains(
                QStringLiteral("refused to install: ") + target +
                QStringLiteral(" is not an installable location, so an update would "
                               "swap over a copy that is not the installed app")));
    }

    void oneScriptPerProcess()
    {
        test::UpdateWorld world;
        ShellStub shell(world.home());
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        const QUrl staged = stagedIn(world);
        // The clock is pinned so that the stored time of the update can be compared exactly
        // instead of within a range.
        Clock::Override clock(QDateTime::fromSecsSinceEpoch(1'800'000'000));
        RKUpdate::swapAndRelaunch(staged, false, false, QStringLiteral("1.4.3"));
        QVERIFY(shell.waitForStarts(1));
        QVERIFY(RKUpdate::swapScheduled());
        // Version and time are stored when the script is handed the work, before the swap itself
        // has happened.
        QCOMPARE(RKUpdate::rkStore().stringValue(QString::fromLatin1(RKUpdate::kJustUpdatedTo)),
                 QStringLiteral("1.4.3"));
        QCOMPARE(RKUpdate::rkStore().doubleOr(QString::fromLatin1(RKUpdate::kJustUpdatedAt), 0),
                 1'800'000'000.0);
        // The flag is still up from the first call, so this one asks for the quit again and starts
        // no second script.
        RKUpdate::swapAndRelaunch(staged, false, false, QStringLiteral("1.4.3"));
        // Gives a second script time to leave its line in the record; counting at once could miss
        // it.
        QTest::qWait(300);
        QCOMPARE(shell.starts(), 1);
        const QStringList log = world.logSentences();
        QVERIFY(log.contains(QStringLiteral("a swap is already staged for this process; re-asking to quit "
                                            "rather than spawning a second swapper")));
        // The sentence names this process's id, because the script must not touch the target until
        // this process has ended.
        QVERIFY(
            log.contains(QStringLiteral("swap shell spawned: waits for pid %1, then %2 <- %3, no relaunch")
                             .arg(::getpid())
                             .arg(RKUpdate::targetPath(), staged.toLocalFile())));
        // One session line matches one start: the repeated call never got as far as starting a
        // shell.
        QCOMPARE(log.filter(QStringLiteral("swap shim started in its own session (pid ")).size(), 1);
        // A swap handed over: later holds record nothing.
        RKUpdate::hold(staged, test::appcast(QStringLiteral("1.4.4"), 60));
        QVERIFY(!RKUpdate::hasPendingUpdate());
    }

    void renamedWhenTheStagedNameDiffers()
    {
        test::UpdateWorld world;
        ShellStub shell(world.home());
        const QString target = world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        // The installed folder is called tessel-calendar and the staged one tessel-next. The log
        // then shows the new path as the target's parent folder followed by tessel-next, so the
        // app moves to the new name within the same root.
        const QUrl staged = stagedIn(world, QStringLiteral("tessel-next"));
        RKUpdate::swapAndRelaunch(staged, false, false, std::nullopt);
        QVERIFY(world.logSentences().contains(
            QStringLiteral("swap shell spawned: waits for pid %1, then %2 <- %3 (renamed to %4), no relaunch")
                .arg(::getpid())
                .arg(target, staged.toLocalFile(),
                     QFileInfo(target).path() + QStringLiteral("/tessel-next"))));
        // No version to mark: nothing marked.
        QVERIFY(!RKUpdate::rkStore().contains(QString::fromLatin1(RKUpdate::kJustUpdatedTo)));
    }

    void failedStartResetsTheFlag()
    {
        test::UpdateWorld world;
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        // A path that does not exist makes both ways of starting the script fail, the direct spawn
        // and the QProcess fallback.
        RKUpdate::setSwapShellForTests(world.home() + QStringLiteral("/no-such-shell"));
        const QString error =
            thrown([&] { RKUpdate::swapAndRelaunch(stagedIn(world), true, true, QStringLiteral("1.4.3")); });
        // The override is removed before the checks, because a failing check would return and
        // leave the broken path in place for later tests.
        RKUpdate::setSwapShellForTests(QString());
        // Only the beginning is compared, since the reason from the system follows it.
        QVERIFY2(error.startsWith(QStringLiteral("the swap script could not be started: ")),
                 qPrintable(error));
        // The flag must come down again after a failed start. If it stayed up, the next attempt
        // would be taken for a repeat, and recordPending would refuse new updates.
        QVERIFY(!RKUpdate::swapScheduled());
        QVERIFY(!RKUpdate::rkStore().contains(QString::fromLatin1(RKUpdate::kJustUpdatedTo)));
        // The code 2 is ENOENT, no such file. The sentence tells that the fallback was tried after
        // the spawn was refused.
        QVERIFY(world.logSentences().contains(
            QStringLiteral("swap shim NOT in its own session: posix_spawn refused rc=2; started with "
                           "QProcess::startDetached as before")));
    }

    void refusedQuitEndsTheProcess()
    {
        test::UpdateWorld world;
        ShellStub shell(world.home());
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        TerminateRecorder terminate;
        int willTerminate = 0;
        // The hook has to run before the process ends, so the exit list must still be empty inside
        // it. The counter shows below that it ran once, although both a quit and a forced exit
        // followed.
        RKUpdate::setOnWillTerminate([&] {
            QVERIFY(terminate.exits.isEmpty());
            ++willTerminate;
        });
        RKUpdate::swapAndRelaunch(stagedIn(world), true, true, QStringLiteral("1.4.3"));
        // The recorder does not end the process, which looks to the updater like a quit that was
        // refused.
        QTRY_COMPARE(terminate.quits, 1);
        // The quit did not end this process: after the application's quit sequence it ends itself with
        // status 0 so the script can go on.
        QTRY_COMPARE(terminate.exits, QList<int>{0});
        QCOMPARE(willTerminate, 1);
        const QStringList log = world.logSentences();
        const qsizetype asked =
            log.indexOf(QStringLiteral("quit requested so the staged update can install"));
        const qsizetype refused =
            log.indexOf(QStringLiteral("quit was refused (an unsaved document or a delegate said no); "
                                       "exiting so the staged update can install"));
        // indexOf gives -1 for a missing sentence. Asked must therefore be 0 or more, and refused
        // must be greater, which proves both that it is present and that it came later.
        QVERIFY(asked >= 0 && refused > asked);
        // The relaunch record is a JSON file that tells the next launch who ended this process,
        // under which id and from which version.
        const QJsonObject record =
            QJsonDocument::fromJson(test::readAll(RKUpdate::relaunchRecordPath())).object();
        QCOMPARE(record.value(QStringLiteral("by")).toString(), QStringLiteral("updater"));
        QCOMPARE(record.value(QStringLiteral("pid")).toInteger(), qint64(::getpid()));
        QCOMPARE(record.value(QStringLiteral("from_version")).toString(), AppBundle::shortVersion());
    }

    // The flag is passed on as the foreground argument of swapAndRelaunch; relaunch is true in
    // both rows.
    void personsInstallEndsDialogs_data()
    {
        QTest::addColumn<bool>("foreground");
        QTest::addRow("the person's install ends the dialog") << true;
        QTest::addRow("a background install waits for it") << false;
    }

    // The ready card is the update's own: an unattended install goes ahead with it open (it closes
    // with the app) instead of waiting for ever for the person to close it.
    void theReadyCardHoldsNoUnattendedInstall()
    {
        test::UpdateWorld world;
        ShellStub shell(world.home());
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        TerminateRecorder terminate;
        // A long retry interval keeps an armed retry from firing during the test, so its state can
        // be checked.
        RKUpdate::setLiveWorkRetryInterval(3600);
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, tessel::test::mustComeMs));
        // The card offers the update already staged.
        const QUrl staged = stagedIn(world);
        QVERIFY(
            RKUpdate::recordPending(staged, QStringLiteral("1.4.3"), 59, std::nullopt, std::nullopt, false));
        RKUpdateExperience::presentCard(QStringLiteral("1.4.3"));
        // A QPointer turns null when the card is deleted, so the later check can accept a card
        // that was destroyed as well as one that was merely hidden.
        QPointer<RKUpdateCardPanel> card = RKUpdateExperience::cardWindow();
        QVERIFY(card);
        // The card really is the active modal widget at this point, so a check that treats every
        // modal window alike would put the install off.
        QTRY_VERIFY(QApplication::activeModalWidget() == card);
        // Takes the staging out of the record first, as an installer does before it hands the
        // location to the swap.
        QVERIFY(RKUpdate::claimPending());
        // The call is queued to the updater's own thread and runs later, so the staged location is
        // captured by value.
        QMetaObject::invokeMethod(RKUpdate::updaterQueue(), [staged] {
            RKUpdate::swapAndRelaunch(staged, true, false, QStringLiteral("1.4.3"));
        });
        QVERIFY(shell.waitForStarts(1));
        QTRY_COMPARE(terminate.quits, 1);
        // The recorded quit ended nothing, so the process ends itself for the script, as after any quit
        // the application did not carry out.
        QTRY_COMPARE(terminate.exits, QList<int>{0});
        // No armed retry, no put-off sentence and no stay-quit file: together they rule out the
        // path taken for an ordinary dialog.
        QVERIFY(!RKUpdate::isLiveWorkRetryArmed());
        QVERIFY(
            !world.logSentences().contains(QStringLiteral("quit for the update put off: a dialog is open")));
        QTRY_VERIFY(!card || !card->isVisible());
        QVERIFY(!QFileInfo::exists(RKUpdate::stayQuitPath(::getpid())));
        RKUpdateExperience::resetForTests();
    }
    void personsInstallEndsDialogs()
    {
        QFETCH(bool, foreground);
        test::UpdateWorld world;
        ShellStub shell(world.home());
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        TerminateRecorder terminate;
        RKUpdate::setLiveWorkRetryInterval(3600);
        int sheetsEnded = 0;
        // Counts how often the app is told to end its own sheets, separately from the QDialog
        // below, which is closed through Qt.
        RKUpdate::setEndSheets([&] { ++sheetsEnded; });
        QDialog sheet;
        auto *field = new QLineEdit(&sheet);
        // Unsaved input in the dialog shows later whether a background install left it untouched.
        field->setText(QStringLiteral("half a title"));
        sheet.setModal(true);
        sheet.show();
        QTRY_VERIFY(QApplication::activeModalWidget() == &sheet);
        const QUrl staged = stagedIn(world);
        QVERIFY(
            RKUpdate::recordPending(staged, QStringLiteral("1.4.3"), 59, std::nullopt, std::nullopt, false));
        // The record is now empty, so a staging found in it afterwards can only have been put back
        // by the swap.
        const auto claimed = RKUpdate::claimPending();
        QVERIFY(claimed);
        // Handed over from the updater's worker, as a held install is.
        QMetaObject::invokeMethod(RKUpdate::updaterQueue(), [staged, foreground] {
            RKUpdate::swapAndRelaunch(staged, true, foreground, QStringLiteral("1.4.3"));
        });
        // The script is started in both cases; the dialog decides only whether this process quits
        // for it now.
        QVERIFY(shell.waitForStarts(1));
        if (foreground) {
            QTRY_VERIFY(!sheet.isVisible());
            // Rejected is the result of a cancelled dialog, so its half-filled content is not
            // taken as accepted.
            QCOMPARE(sheet.result(), int(QDialog::Rejected));
            QTRY_COMPARE(terminate.quits, 1);
            QCOMPARE(sheetsEnded, 1);
            // The recorded quit ended nothing: the process ends itself for the script.
            QTRY_COMPARE(terminate.exits, QList<int>{0});
        } else {
            // The put-off install is to be tried again later; the interval of 3600 keeps that from
            // happening within this test.
            QTRY_VERIFY(RKUpdate::isLiveWorkRetryArmed());
            QVERIFY(sheet.isVisible());
            QCOMPARE(field->text(), QStringLiteral("half a title"));
            QCOMPARE(terminate.quits, 0);
            QCOMPARE(sheetsEnded, 0);
            // The staging is back, the swap flag down, and the next launch will not count a failed swap.
            QVERIFY(!RKUpdate::swapScheduled());
            // value_or supplies an empty pair when nothing is pending, so the comparison fails
            // cleanly instead of reading an empty optional. The call also claims the staging
            // again, ready for the quit below.
            QCOMPARE(
                RKUpdate::claimPending().value_or(std::make_pair(QUrl(), std::optional<QString>())).first,
                staged);
            QVERIFY(!RKUpdate::rkStore().contains(QString::fromLatin1(RKUpdate::kJustUpdatedTo)));
            QVERIFY(world.logSentences().contains(
                QStringLiteral("quit for the update put off: a dialog is open")));
        }
        // The script still waits for this process: a quit by the person later installs the update but
        // must not reopen what they quit.
        QCOMPARE(QFileInfo::exists(RKUpdate::stayQuitPath(::getpid())), !foreground);
        if (foreground) return;
        // The person's quit installs the given-back staging itself, without a relaunch: the put-off
        // install's mark stays for its waiting script.
        QMetaObject::invokeMethod(RKUpdate::updaterQueue(), [staged] {
            RKUpdate::swapAndRelaunch(staged, false, false, QStringLiteral("1.4.3"));
        });
        // The first script is still counted, so two starts mean that the lowered flag let a new
        // one through.
        QVERIFY(shell.waitForStarts(2));
        QVERIFY(QFileInfo::exists(RKUpdate::stayQuitPath(::getpid())));
    }

    void noRecordWithoutAnIdentifierIsNeverTheCase()
    {
        // This build always has an identifier, so the record is written where the next launch finds it.
        test::UpdateWorld world;
        QVERIFY(!AppBundle::identifier().isEmpty());
        // The id is made up and differs from this process's own, which shows that the argument is
        // written and not the result of getpid.
        RKUpdate::writeRelaunchMarker(4242);
        QCOMPARE(QJsonDocument::fromJson(test::readAll(RKUpdate::relaunchRecordPath()))
                     .object()
                     .value(QStringLiteral("pid"))
                     .toInteger(),
                 4242);
        // The file lies under the app's state folder, not in the installed folder that the swap
        // replaces.
        QVERIFY(RKUpdate::relaunchRecordPath().startsWith(Paths::stateDir()));
    }

    void installOnQuit()
    {
        test::UpdateWorld world;
        ShellStub shell(world.home());
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        const QUrl staged = stagedIn(world);
        QVERIFY(
            RKUpdate::recordPending(staged, QStringLiteral("1.4.3"), 59, std::nullopt, std::nullopt, false));
        // Clears earlier entries, so the count below covers just the two calls of this test.
        CallLog::clear();
        // The first call claims the pending update and starts the script; the second finds nothing
        // left to claim and does nothing further.
        RKUpdate::installPendingOnQuitIfAny();
        RKUpdate::installPendingOnQuitIfAny();
        QVERIFY(shell.waitForStarts(1));
        QTest::qWait(300);
        QCOMPARE(shell.starts(), 1);
        // Both calls are logged, including the one without effect, so the single start is not due
        // to a skipped call.
        QCOMPARE(CallLog::lines().count(QStringLiteral("RKUpdate.installPendingOnQuitIfAny")), 2);
        QVERIFY(!RKUpdate::hasPendingUpdate());
        // An install on quit does not bring the app back: the person is leaving it, and the script
        // is told not to relaunch.
        QVERIFY(world.logSentences().filter(QStringLiteral(", no relaunch")).size() == 1);
    }

    void installOnQuitRefusedOutsideTheRoots()
    {
        test::UpdateWorld world;
        ShellStub shell(world.home());
        const QString target = world.home() + QStringLiteral("/Downloads/tessel-calendar");
        QVERIFY(test::makeAppFolder(target, QStringLiteral("1.4.2"), QStringLiteral("58")));
        // The target is a complete app folder outside the allowed roots, so the location is the
        // sole ground for refusing.
        RKUpdate::setTargetBundlePath(target);
        QVERIFY(RKUpdate::recordPending(stagedIn(world), QStringLiteral("1.4.3"), 59, std::nullopt,
                                        std::nullopt, false));
        RKUpdate::installPendingOnQuitIfAny();
        // The refusal leaves the update pending, so the staging is not lost. Unlike
        // swapAndRelaunch, this entry point reports by log and throws nothing.
        QVERIFY(RKUpdate::hasPendingUpdate());
        QCOMPARE(shell.starts(), 0);
        QVERIFY(world.logSentences().contains(QStringLiteral("pending install refused: ") + target +
                                              QStringLiteral(" is not an installable location")));
    }

    void installNow_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::addRow("nothing pending: a check the person asked for") << false;
        QTest::addRow("pending: installed at once, live work and presence ignored") << true;
    }
    void installNow()
    {
        QFETCH(bool, pending);
        test::UpdateWorld world;
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        // A loopback feed keeps the check off the network; the test cares that a check starts and
        // ends, not what it finds.
        RKUpdate::setFeedBase(QStringLiteral("http://127.0.0.1:1"));
        // A hook that always forbids installing would hold back an unattended install. The pending
        // row must go through in spite of it.
        RKUpdate::setMustNotInstallNow([] { return true; });
        RKUpdate::setTestPresence(RKUpdate::TestPresence{1, false});
        QStringList swaps;
        // The replaced swap may be called from the updater's thread while the test reads the list,
        // so both sides take this lock.
        QMutex lock;
        // Starts from the production set and replaces the swap alone, so the decisions leading up
        // to it are the real ones.
        RKUpdateInstallSide side = RKUpdateInstallSide::production();
        side.swapAndRelaunch = [&](const QUrl &, bool relaunch, bool front, const QString &mark) {
            QMutexLocker locked(&lock);
            swaps << QStringLiteral("relaunch=%1 front=%2 mark=%3").arg(relaunch).arg(front).arg(mark);
        };
        RKUpdateInstallSide::use(side);
        if (pending)
            QVERIFY(RKUpdate::recordPending(stagedIn(world), QStringLiteral("1.4.3"), 59, std::nullopt,
                                            std::nullopt, false));
        // Installs the pending update if there is one, and otherwise starts a check as if the
        // person had asked for it.
        RKUpdate::installPendingNow();
        if (pending) {
            // Each poll copies the list under the lock. The expected entry shows both flags as 1:
            // the app comes back, and in front, with 1.4.3 marked as the new version.
            QTRY_COMPARE(([&] {
                             QMutexLocker locked(&lock);
                             return swaps;
                         }()),
                         QStringList{QStringLiteral("relaunch=1 front=1 mark=1.4.3")});
        } else {
            QTRY_VERIFY(world.logSentences().contains(
                QStringLiteral("check started (interactive=true, feed http://127.0.0.1:1/tessel-calendar)")));
            // The check has to be over before the list is judged; an empty list during a running
            // check would prove nothing.
            QTRY_VERIFY(!RKUpdate::isChecking());
            QVERIFY(swaps.isEmpty());
        }
    }
};

QTEST_MAIN(TestRKUpdateSwap)
#include "tst_RKUpdateSwap.moc"
