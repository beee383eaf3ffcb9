/*
 * Drives the updater's headless command end to end and checks its exit status and the lines it
 * prints. A test builds a bench with a fresh home, a fake feed and 1.4.2 (58) installed, sets
 * hooks and often a fake install side, then forks a child that runs the command while the parent's
 * event loop serves the feed. Everything must be set before the fork, because the child works on a
 * copy of the parent's memory. Results come back only through the exit status, the captured output
 * and the log. The expected statuses are 0 for done or nothing to do, 1 for failed, 2 for not
 * checked, 3 for a system too old and 4 for not now.
 */
#include "kits/update/RKUpdateError.h"
#include "kits/update/UpdateTestKit.h"
#include "support/FakeServer.h"

#include <QProcess>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

using namespace tessel;

namespace {

// The feeds of these tests are all built here, so they differ only in version, build and the extra
// fields passed in `more`, such as `min_glibc` or `url`.
QByteArray headlessFeed(const QString &version, qint64 build, const QJsonObject &more = {})
{
    return test::feedAnswer(version, build, more, QLatin1Char('c'));
}

struct HeadlessRun
{
    // Stays -1 when the output file cannot be opened, the child runs out of time or a signal ends
    // it. No test expects -1, so such a run fails at its status check.
    int status = -1;
    QStringList lines;
};

// Runs the headless update in a forked child (it ends its process) while this process serves the
// feed; its standard output is kept. Nothing in this process may have started the kit's worker
// threads before: a forked child has only the thread that forked.
HeadlessRun runHeadless(bool launchIfNotRunning)
{
    HeadlessRun run;
    QTemporaryFile out;
    if (!out.open()) return run;
    // Text still buffered in stdout would be copied into the child by the fork and could come out
    // in the captured file as extra lines.
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out.handle(), STDOUT_FILENO);
        // This ends the child, so the waiting code below runs in the parent only.
        RKUpdate::runHeadlessUpdateAndExit(launchIfNotRunning);
    }
    int status = 0;
    // WNOHANG makes each poll return at once, so the event loop keeps running between polls and
    // the feed can answer. A blocking wait here would leave the child waiting for a feed that
    // cannot reply. After 60 seconds the child is killed and reaped, so it does not linger into
    // the next test.
    if (!QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 60000)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return run;
    }
    // A normal exit with 2 gives 2; an end by signal has no exit code and gives -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The descriptor the child wrote through shares its file offset with this one, so the position
    // is now at the end of the output and must go back before reading.
    out.seek(0);
    // Only empty lines are dropped. Leading spaces stay, which is why the expected texts carry
    // their two-space indent.
    run.lines = QString::fromUtf8(out.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

// A fake install side whose download succeeds (or fails with the given text) and whose hold records
// the pending update (or, when told, leaves it to "another installer").
void useInstallSide(std::optional<QString> downloadFails = std::nullopt, bool holdRecords = true)
{
    // Starts from the real install side, so whatever is not replaced below still behaves as in
    // production. The replacement must be in place before the fork to reach the child.
    RKUpdateInstallSide side = RKUpdateInstallSide::production();
    // The failure text is captured by value because the hook runs after this function has
    // returned.
    side.downloadAndVerify = [downloadFails](const RKUpdate::Appcast &) {
        if (downloadFails) throw RKUpdateError(*downloadFails);
        return QUrl::fromLocalFile(QStringLiteral("/tmp/RKUpdate-staged"));
    };
    side.hold = [holdRecords](const QUrl &staged, const RKUpdate::Appcast &entry) {
        // When nothing is recorded, no update is pending after the hold. The command then reports
        // that another installer took the update and ends with status 1, as failed() checks.
        if (holdRecords)
            RKUpdate::recordPending(staged, entry.version, entry.build, std::nullopt, std::nullopt, false);
    };
    // The swap does nothing, so a successful run ends with its hand-over messages and the
    // installed folder keeps its old build.
    side.swapAndRelaunch = [](const QUrl &, bool, bool, const QString &) {};
    side.writeRelaunchRecord = [](qint64) {};
    RKUpdateInstallSide::use(side);
}

// A running copy: a program copied in as the target's executable, so that its process runs it.
qint64 startCopy(QProcess &process, const QString &folder, const QString &program,
                 const QStringList &arguments)
{
    const QString executable = folder + QStringLiteral("/bin/tessel-calendar");
    // QFile::copy refuses to overwrite an existing file, so the old executable has to go first.
    QFile::remove(executable);
    // Every failure in here returns 0, which is no valid process id; callers check for a pid above
    // 0 before they go on.
    if (!QFile::copy(program, executable)) return 0;
    process.start(executable, arguments);
    if (!process.waitForStarted(tessel::test::mustComeMs)) return 0;
    // The copy counts once its process runs the copied program.
    if (!QTest::qWaitFor([&] { return !RKUpdate::runningCopies().isEmpty(); }, tessel::test::mustComeMs))
        return 0;
    return process.processId();
}

// One headless run's world: a fresh home, the fake feed answering with `feedBody` (nothing: the feed
// is not there), and 1.4.2 (58) installed as the target.
struct HeadlessBench
{
    // Members are built in this order and destroyed in reverse, so the world is there before the
    // server starts and outlasts it.
    test::UpdateWorld world;
    test::FakeServer server;
    // The installed app's folder. Tests put a runnable program into its bin folder or rewrite its
    // manifest to make the disk differ from the running version.
    QString folder;

    explicit HeadlessBench(const std::optional<QByteArray> &feedBody = headlessFeed(QStringLiteral("1.4.3"),
                                                                                    59))
    {
        world.flushOnExit = false;
        if (feedBody) server.on("GET", test::feedPath, test::FakeReply::json(*feedBody));
        // The child inherits this address through the fork, so its feed request arrives at the
        // parent's server.
        RKUpdate::setFeedBase(server.baseUrl());
        folder = world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
    }
};

} // namespace

class TestRKUpdateHeadless : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Reports that no process is in front, so results do not depend on what the desktop of the
        // test machine shows. notNowWhileInFront() puts its own reader over this one.
        RKUpdate::setFrontmostPidReaderForTests([] { return std::optional<qint64>(); });
    }
    void cleanup()
    {
        // The environment belongs to the whole test process, so a switch set by one row would
        // otherwise still be set for the next. Qt Test runs this after each row, also after a
        // failed one.
        qunsetenv("RK_UPDATE_OFF");
        RKUpdate::setFrontmostPidReaderForTests({});
    }

    void notChecked_data()
    {
        QTest::addColumn<QString>("situation");
        // %1 and %2 stand for the folder and the feed address, which are known only once the bench
        // is built; notChecked() fills them in.
        QTest::addColumn<QStringList>("lines");
        QTest::addRow("no key") << "key" << QStringList{"  no update feed configured for this build"};
        QTest::addRow("switched off")
            << "off" << QStringList{"  RK_UPDATE_OFF=1: updates are off for this process. NOT CHECKED."};
        QTest::addRow("not installed")
            << "place"
            << QStringList{"  this copy runs from %1, which is not an installed app folder, "
                           "so updates cannot replace it. NOT CHECKED."};
        QTest::addRow("feed unreachable")
            << "feed"
            << QStringList{"  could not reach the update feed at %2",
                           "  NOT CHECKED. This says nothing about whether an update "
                           "exists."};
    }
    void notChecked()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, lines);
        // No row gets a feed answer. The first three must stop before they ask for one, or they
        // would end with the unreachable-feed lines instead of their own.
        HeadlessBench bench(std::nullopt);
        test::UpdateWorld &world = bench.world;
        const QString downloads = world.home() + QStringLiteral("/Downloads/tessel-calendar");
        if (situation == QLatin1String("key")) RKUpdate::setAppKey(QString());
        if (situation == QLatin1String("off")) qputenv("RK_UPDATE_OFF", "1");
        if (situation == QLatin1String("place")) {
            QDir().mkpath(downloads);
            // The manifest carries the same version and build as the installed copy, so the first
            // printed line is the same in all rows and only the location differs.
            test::UpdateWorld::writeManifest(downloads, QStringLiteral("1.4.2"), QStringLiteral("58"));
            RKUpdate::setTargetBundlePath(downloads);
        }
        const HeadlessRun run = runHeadless(false);
        QCOMPARE(run.status, 2);
        QStringList expected{QStringLiteral("Tessel Calendar 1.4.2 (58)")};
        // A line holds at most one placeholder: %1 becomes the Downloads folder and %2 the fake
        // server's address.
        for (const QString &line : lines)
            expected.append(line.contains(QLatin1String("%1")) ? line.arg(downloads)
                            : line.contains(QLatin1String("%2"))
                                ? QString(line).replace(QStringLiteral("%2"), bench.server.baseUrl())
                                : line);
        QCOMPARE(run.lines, expected);
        // The log must carry each printed line too, without its indent and with a prefix: "  no
        // update feed configured for this build" becomes "headless: no update feed configured for
        // this build".
        QStringList copies;
        for (const QString &line : expected)
            copies.append(QStringLiteral("headless: ") + line.trimmed());
        QCOMPARE(world.logSentences(false), copies);
    }

    void nothingToDo_data()
    {
        QTest::addColumn<QByteArray>("feedBody");
        // Written as version/build, such as 1.4.3/59; empty leaves the installed manifest alone.
        QTest::addColumn<QString>("disk");
        QTest::addColumn<QByteArray>("off");
        QTest::addColumn<QString>("last");
        QTest::addRow("same version, same build") << headlessFeed(QStringLiteral("1.4.2"), 58) << QString()
                                                  << QByteArray() << "  already up to date";
        // Build 57 is below the installed 58 and must not be offered as an update. The switch
        // counts only when it is exactly 1, so "true" still lets the feed be checked.
        QTest::addRow("same version, lower build, a switch other than 1")
            << headlessFeed(QStringLiteral("1.4.2"), 57) << QString() << QByteArray("true")
            << "  already up to date";
        QTest::addRow("newer build already on disk")
            << headlessFeed(QStringLiteral("1.4.3"), 59) << "1.4.3/59" << QByteArray()
            << "  a newer build is already installed (v1.4.3); relaunch Tessel Calendar to use it. Nothing "
               "installed.";
    }
    void nothingToDo()
    {
        QFETCH(QByteArray, feedBody);
        QFETCH(QString, disk);
        QFETCH(QByteArray, off);
        QFETCH(QString, last);
        HeadlessBench bench(feedBody);
        // Checked before the manifest changes, so the last row pairs a process that counts as
        // build 58 with a disk that then says 59.
        QCOMPARE(RKUpdate::currentVersion().build, 58);
        // "1.4.3/59" splits into version 1.4.3 and build 59.
        if (!disk.isEmpty())
            test::UpdateWorld::writeManifest(bench.folder, disk.section(QLatin1Char('/'), 0, 0),
                                             disk.section(QLatin1Char('/'), 1));
        if (!off.isEmpty()) qputenv("RK_UPDATE_OFF", off);
        // A download attempt would throw and turn the expected status 0 into 1.
        useInstallSide(QStringLiteral("must not download"));
        const HeadlessRun run = runHeadless(false);
        QCOMPARE(run.status, 0);
        // The three lines are the version, the feed's offer and the verdict; a fourth would mean
        // that the run went on past the comparison.
        QCOMPARE(run.lines.size(), 3);
        QVERIFY(run.lines[1].startsWith(QLatin1String("  feed offers ")));
        QCOMPARE(run.lines.last(), last);
    }

    void needsNewerSystem()
    {
        // 99.1 is far above any real glibc version, so the requirement fails on whichever machine
        // runs the test.
        HeadlessBench bench(headlessFeed(QStringLiteral("1.4.3"), 59,
                                         {{QStringLiteral("min_glibc"), QStringLiteral("99.1")}}));
        useInstallSide(QStringLiteral("must not download"));
        const HeadlessRun run = runHeadless(false);
        QCOMPARE(run.status, 3);
        QCOMPARE(run.lines.last(),
                 QStringLiteral("  1.4.3 needs glibc 99.1; this computer is older. Nothing installed."));
    }

    void handedOverWithNoRunningCopy_data()
    {
        QTest::addColumn<bool>("launch");
        QTest::addColumn<QString>("handed");
        QTest::addRow("stays closed")
            << false
            << "  1.4.3 (59) is handed to the installer; it swaps when this command exits. "
               "Tessel Calendar was not running, so it stays closed";
        QTest::addRow("launched")
            << true
            << "  1.4.3 (59) is handed to the installer; it swaps when this command exits and "
               "launches Tessel Calendar in the background";
    }
    void handedOverWithNoRunningCopy()
    {
        QFETCH(bool, launch);
        QFETCH(QString, handed);
        // No copy of the target is running, so the launch flag alone decides how the hand-over
        // line ends.
        HeadlessBench bench;
        useInstallSide();
        const HeadlessRun run = runHeadless(launch);
        QCOMPARE(run.status, 0);
        // The whole output is compared in order. The verified line comes from the command itself
        // once the fake download has returned, and the log path matches because parent and child
        // share the same home.
        QCOMPARE(run.lines, (QStringList{QStringLiteral("Tessel Calendar 1.4.2 (58)"),
                                         QStringLiteral("  feed offers 1.4.3 (59)"),
                                         QStringLiteral("  downloading and verifying…"),
                                         QStringLiteral("  signature and checksum verified"), handed,
                                         QStringLiteral("  log: ") + RKUpdate::logPath()}));
    }

    void failed_data()
    {
        QTest::addColumn<bool>("downloadFails");
        QTest::addColumn<QStringList>("tail");
        QTest::addRow("verification failed")
            << true
            << QStringList{
                   "  FAILED: The update could not be installed. Try again in a moment; Tessel Calendar "
                   "keeps working as it is.",
                   "  nothing was replaced; the installed build is unchanged"};
        QTest::addRow("another installer took it")
            << false << QStringList{"  another installer already took this update; nothing more to do"};
    }
    void failed()
    {
        QFETCH(bool, downloadFails);
        QFETCH(QStringList, tail);
        HeadlessBench bench;
        // The hold records nothing in either row. In the first row that does not matter, since the
        // failed download ends the run before the hold.
        useInstallSide(
            downloadFails ? std::optional<QString>(QStringLiteral("sha256 mismatch")) : std::nullopt, false);
        const HeadlessRun run = runHeadless(false);
        QCOMPARE(run.status, 1);
        // Only the end is compared, as the rows differ in length: two lines for the failed
        // verification, one for the other installer.
        QCOMPARE(run.lines.mid(run.lines.size() - tail.size()), tail);
        // The user sees a general sentence, while the exact reason, here "sha256 mismatch", goes
        // to the log.
        if (downloadFails)
            QVERIFY(bench.world.logSentences(false).contains(
                QStringLiteral("headless update to v1.4.3 failed: sha256 mismatch")));
    }

    void productionInstallSideFails()
    {
        // The kit's own install side, with an archive nobody serves (nothing listens on port 1 here).
        HeadlessBench bench(
            headlessFeed(QStringLiteral("1.4.3"), 59,
                         {{QStringLiteral("url"), QStringLiteral("https://127.0.0.1:1/tc.tar.gz")}}));
        const HeadlessRun run = runHeadless(false);
        QCOMPARE(run.status, 1);
        // Index 3 follows the version, offer and downloading lines. value() gives an empty string
        // when the output is shorter, so a short run fails the comparison rather than stopping the
        // program.
        QCOMPARE(run.lines.value(3),
                 QStringLiteral(
                     "  FAILED: Could not reach the update server. Check your connection and try again."));
        QVERIFY(bench.world.logSentences(false).contains(
            QStringLiteral("headless update to v1.4.3 failed: download failed")));
    }

    void noSigningKey()
    {
        HeadlessBench bench;
        RKUpdate::setTrustedKeyForTests(std::nullopt);
        // With the test key cleared, a key built into the program could still be used, and the
        // updater would then not be disabled as this test expects.
        if (RKUpdate::builtInPublicKey()) QSKIP("this build carries an update signing key");
        const HeadlessRun run = runHeadless(false);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.lines.value(1),
                 QStringLiteral("  no update signing key in this build; updater disabled. NOT CHECKED."));
    }

    void notNowForLiveWork()
    {
        HeadlessBench bench;
        // The faked download and hold would succeed, so this hook is the only thing that can stop
        // the install.
        RKUpdate::setMustNotInstallNow([] { return true; });
        useInstallSide();
        const HeadlessRun run = runHeadless(false);
        QCOMPARE(run.status, 4);
        QCOMPARE(run.lines.last(),
                 QStringLiteral("  live work is in progress in Tessel Calendar; not installing 1.4.3 "
                                "now. Run this again when it ends."));
    }

    void notNowWhileInFront()
    {
        HeadlessBench bench;
        const QString folder = bench.folder;
        useInstallSide();
        QProcess copy;
        const qint64 pid = startCopy(copy, folder, QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
        QVERIFY(pid > 0);
        // Only the started copy is listed; the test process itself must not count as a running
        // copy.
        QCOMPARE(RKUpdate::runningCopies(), QList<qint64>{pid});
        // Names the copy as the front process. This must come after startCopy(), which supplies
        // the pid, and before the fork.
        RKUpdate::setFrontmostPidReaderForTests([pid] { return std::optional<qint64>(pid); });
        const HeadlessRun run = runHeadless(false);
        QCOMPARE(run.status, 4);
        QCOMPARE(run.lines.last(),
                 QStringLiteral("  Tessel Calendar is in front on this computer, so someone may be "
                                "using it; not installing 1.4.3 now. Run this again later."));
        // Being put off must leave the copy alone: no request to quit may have ended it.
        QCOMPARE(copy.state(), QProcess::Running);
        copy.kill();
        copy.waitForFinished(5000);
    }

    void runningCopyQuits()
    {
        HeadlessBench bench;
        const QString folder = bench.folder;
        useInstallSide();
        QProcess copy;
        const qint64 pid = startCopy(copy, folder, QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
        QVERIFY(pid > 0);
        // Passing false only says not to launch a closed app. This copy is running, so the command
        // still promises to relaunch it after the swap.
        const HeadlessRun run = runHeadless(false);
        QCOMPARE(run.status, 0);
        // Skips the version, offer, downloading and verified lines, which
        // handedOverWithNoRunningCopy() already compares.
        QCOMPARE(run.lines.mid(4),
                 (QStringList{QStringLiteral("  asking the running copy (pid %1) to quit so the new "
                                             "build can take its place")
                                  .arg(pid),
                              QStringLiteral("  1.4.3 (59) is handed to the installer; it replaces "
                                             "the copy when this command exits and relaunches Tessel "
                                             "Calendar in the background"),
                              QStringLiteral("  log: ") + RKUpdate::logPath()}));
        // QProcess notices the end of its process through the event loop, so the state can lag
        // behind the command's exit.
        QTRY_COMPARE(copy.state(), QProcess::NotRunning);
        QCOMPARE(copy.exitStatus(), QProcess::CrashExit); // ended by SIGTERM
    }

    void runningCopyRefusesToQuit()
    {
        HeadlessBench bench;
        const QString folder = bench.folder;
        useInstallSide();
        QProcess copy;
        // The shell ignores SIGTERM, so the request to quit has no effect and the command has to
        // run into its 10-second limit. The endless loop keeps the shell itself alive as the
        // process with this pid.
        const qint64 pid =
            startCopy(copy, folder, QStringLiteral("/bin/bash"),
                      {QStringLiteral("-c"), QStringLiteral("trap '' TERM; while :; do sleep 0.2; done")});
        QVERIFY(pid > 0);
        const HeadlessRun run = runHeadless(false);
        QCOMPARE(run.status, 4);
        QCOMPARE(run.lines.last(),
                 QStringLiteral("  the running copy did not quit within 10 seconds; nothing was "
                                "replaced. Run this again later."));
        QCOMPARE(copy.state(), QProcess::Running);
        // kill() sends SIGKILL, which the trap cannot ignore.
        copy.kill();
        copy.waitForFinished(5000);
    }

    void headlessTarget_data()
    {
        QTest::addColumn<QList<qint64>>("running");
        QTest::addColumn<qint64>("me");
        QTest::addColumn<qint64>("target"); // 0: none
        QTest::addRow("empty list") << QList<qint64>{} << qint64(10) << qint64(0);
        QTest::addRow("only this process") << QList<qint64>{10} << qint64(10) << qint64(0);
        QTest::addRow("this process first, another second")
            << QList<qint64>{10, 20} << qint64(10) << qint64(20);
        // The first pid that is not this process wins: 30 from {30, 10, 20}, and 20 from {10, 20}
        // in the row above, where 10 is skipped.
        QTest::addRow("another first") << QList<qint64>{30, 10, 20} << qint64(10) << qint64(30);
    }
    void headlessTarget()
    {
        QFETCH(QList<qint64>, running);
        QFETCH(qint64, me);
        QFETCH(qint64, target);
        // An empty result becomes 0, which cannot be mistaken for the pid of a copy.
        QCOMPARE(RKUpdate::headlessTarget(running, me).value_or(0), target);
    }
};

QTEST_MAIN(TestRKUpdateHeadless)
#include "tst_RKUpdateHeadless.moc"
