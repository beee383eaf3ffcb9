/*
 * Exercises the updater's stored switches, its pending-update record and its pure decision
 * functions through the static RKUpdate interface. Tests that touch stored state first build a
 * test::UpdateWorld, then write through Defaults or the setters, and then read back, so the order
 * inside a body matters. The predicate and path tables pass all their inputs as arguments and
 * build no world. A slot ending in _data fills the rows that QtTest feeds to the slot of the same
 * name without that ending.
 */
#include "kits/update/UpdateTestKit.h"
#include "platform/Defaults.h"

#include <QThread>
#include <QtTest>

using namespace tessel;

class TestRKUpdateState : public QObject
{
    Q_OBJECT

private slots:
    void switchesWithNoKeys()
    {
        // With nothing stored, the three automatic switches read as true, and so does their
        // combination. The silent switch reads as false, which keeps installsWithoutAsking false
        // although auto install is on.
        test::UpdateWorld world;
        QVERIFY(RKUpdate::autoCheck());
        QVERIFY(RKUpdate::autoDownload());
        QVERIFY(RKUpdate::autoInstall());
        QVERIFY(RKUpdate::fullyAutomatic());
        QVERIFY(!RKUpdate::silentWhenActive());
        QVERIFY(!RKUpdate::installsWithoutAsking());
        QVERIFY(!RKUpdate::lastCheckDate());
    }

    void storedFalseAndLastCheck()
    {
        test::UpdateWorld world;
        // One stored false is enough to break the combination, while autoCheck, which has nothing
        // stored here, keeps its default of true.
        Defaults::standard().setValue(QStringLiteral("RKUpdateAutoInstall"), false);
        QVERIFY(!RKUpdate::fullyAutomatic());
        QVERIFY(RKUpdate::autoCheck());
        // The time is stored as a double holding seconds since the epoch, and comes back as the
        // same whole second.
        Defaults::standard().setValue(QStringLiteral("RKUpdateLastCheck"), 1772357400.0);
        QCOMPARE(RKUpdate::lastCheckDate()->toSecsSinceEpoch(), 1772357400);
        // A stored zero means the same as no stored time: the result is an empty optional, not a
        // date in 1970.
        Defaults::standard().setValue(QStringLiteral("RKUpdateLastCheck"), 0.0);
        QVERIFY(!RKUpdate::lastCheckDate());
    }

    void fullyAutomaticWritesThreeKeys()
    {
        test::UpdateWorld world;
        // Starting from a stored false shows that the setter overwrites a key and does not merely
        // fill in missing ones.
        Defaults::standard().setValue(QStringLiteral("RKUpdateAutoDownload"), false);
        int calls = 0;
        bool allOnMain = true;
        RKUpdate::setOnPolicyChanged([&] {
            ++calls;
            allOnMain = allOnMain && QThread::currentThread() == qApp->thread();
        });
        // The setter runs on a second thread, so the callback reaches the main thread only if the
        // updater carries it over.
        QThread *writer = QThread::create([] { RKUpdate::setFullyAutomatic(true); });
        writer->start();
        // This wait blocks the main thread, so calls queued to it cannot run until QTRY_COMPARE
        // below turns the event loop.
        QVERIFY(writer->wait(tessel::test::mustComeMs));
        delete writer;
        // Three calls are expected although only auto download was false before: the other two
        // switches already read as true by default, yet their writes are announced too.
        QTRY_COMPARE(calls, 3);
        QVERIFY(allOnMain);
        // The keys are read from the store itself, because the RKUpdate getters would also answer
        // true for a key that was never written. The optional keeps a stored true apart from a
        // missing value.
        for (const char *key : {"RKUpdateAutoCheck", "RKUpdateAutoDownload", "RKUpdateAutoInstall"})
            QCOMPARE(Defaults::standard().boolValue(QString::fromLatin1(key)), std::optional<bool>(true));
        QVERIFY(RKUpdate::fullyAutomatic());
    }

    void suiteFromEnvironment_data()
    {
        QTest::addColumn<QByteArray>("suite");
        QTest::addColumn<QString>("expected");
        QTest::addRow("empty uses the standard suite") << QByteArray("") << QString();
        QTest::addRow("named suite") << QByteArray("capture.tests") << QStringLiteral("capture.tests");
    }
    void suiteFromEnvironment()
    {
        QFETCH(QByteArray, suite);
        QFETCH(QString, expected);
        test::UpdateWorld world;
        qputenv("NIMBREL_CAPTURE_DEFAULTS_SUITE", suite);
        // The store is dropped after the variable is set, so that the next rkStore call chooses
        // its suite again under the new environment.
        RKUpdate::resetStoreForTests();
        const QString chosen = RKUpdate::rkStore().suiteName();
        // Variable and store are put back before the comparison, since a failing QCOMPARE leaves
        // the slot at once and would carry the suite into later tests.
        qunsetenv("NIMBREL_CAPTURE_DEFAULTS_SUITE");
        RKUpdate::resetStoreForTests();
        QCOMPARE(chosen, expected.isEmpty() ? Defaults::standard().suiteName() : expected);
    }

    void liveWorkDeclaration()
    {
        test::UpdateWorld world;
        QVERIFY(!RKUpdate::liveWorkDeclared());
        // Setting the hook counts as declaring live work, and the hook can then be fetched and
        // called. The reset below removes it, so the second way of declaring is tested alone.
        RKUpdate::setMustNotInstallNow([] { return true; });
        QVERIFY(RKUpdate::liveWorkDeclared());
        QVERIFY(RKUpdate::mustNotInstallNow()());
        RKUpdate::resetHooksForTests();
        QVERIFY(!RKUpdate::liveWorkDeclared());
        RKUpdate::setHoldsNoLiveWork(true);
        QVERIFY(RKUpdate::liveWorkDeclared());
    }

    void claimPendingTwice()
    {
        test::UpdateWorld world;
        const QUrl staged = QUrl::fromLocalFile(QStringLiteral("/tmp/RKUpdate-x/tessel-calendar"));
        QVERIFY(RKUpdate::recordPending(staged, QStringLiteral("1.4.2"), 57, QStringLiteral("Notes"),
                                        QUrl(QStringLiteral("https://example.com/notes")), true));
        QVERIFY(RKUpdate::hasPendingUpdate());
        // A claim hands out the staged location together with its version, and takes the location
        // out of the record, so a second claim gets nothing.
        const auto first = RKUpdate::claimPending();
        QVERIFY(first);
        QCOMPARE(first->first, staged);
        QCOMPARE(first->second, std::optional<QString>(QStringLiteral("1.4.2")));
        QVERIFY(!RKUpdate::claimPending());
        QVERIFY(!RKUpdate::hasPendingUpdate());
        // The claim leaves the descriptive part behind: version and critical flag can still be
        // read while the bundle is in use.
        QCOMPARE(RKUpdate::pendingUpdateVersion(), std::optional<QString>(QStringLiteral("1.4.2")));
        QVERIFY(RKUpdate::pendingUpdateIsCritical());
        // A claimed bundle that goes back makes the update pending again.
        RKUpdate::returnPending(staged);
        QVERIFY(RKUpdate::hasPendingUpdate());
    }

    void feedBuildZeroIsNoBuild()
    {
        test::UpdateWorld world;
        // A build of 0 is taken as no build number, so the record compares equal to version 2.0
        // with an empty build.
        QVERIFY(RKUpdate::recordPending(QUrl::fromLocalFile(QStringLiteral("/tmp/s")), QStringLiteral("2.0"),
                                        0, std::nullopt, std::nullopt, false));
        QVERIFY(!RKUpdate::pendingUpdateBuild());
        QCOMPARE(RKUpdate::pendingUpdate(),
                 std::optional<RKUpdate::PendingUpdate>({QStringLiteral("2.0"), std::nullopt}));
    }

    void noRecordOnceSwapScheduled()
    {
        test::UpdateWorld world;
        // While the flag is up, recordPending returns false and stores nothing.
        RKUpdate::setSwapScheduled(true);
        QVERIFY(!RKUpdate::recordPending(QUrl::fromLocalFile(QStringLiteral("/tmp/s")), QStringLiteral("2.0"),
                                         3, std::nullopt, std::nullopt, false));
        QVERIFY(!RKUpdate::hasPendingUpdate());
    }

    void predicates_data()
    {
        QTest::addColumn<bool>("interactive");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("autoInstall");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("announces");
        QTest::addColumn<bool>("gate");
        // Counts through the eight combinations, with bit 4 for interactive, 2 for silent and 1
        // for autoInstall. For bits = 7 quiet is true, giving asks false, announces false, gate
        // true; for bits = 4 it gives asks true, announces true, gate false.
        for (int bits = 0; bits < 8; ++bits) {
            const bool interactive = bits & 4;
            const bool silent = bits & 2;
            const bool install = bits & 1;
            const bool quiet = silent && install;
            QTest::addRow("interactive=%d silent=%d autoInstall=%d", interactive, silent, install)
                << interactive << silent << install << (interactive && !quiet) << !quiet
                << (!interactive || quiet);
        }
    }
    void predicates()
    {
        QFETCH(bool, interactive);
        QFETCH(bool, silent);
        QFETCH(bool, autoInstall);
        QFETCH(bool, asks);
        QFETCH(bool, announces);
        QFETCH(bool, gate);
        QCOMPARE(RKUpdate::asksBeforeInstall(interactive, silent, autoInstall), asks);
        // Shares the asks column: an install comes back in front in exactly the rows where it asks
        // first. The gate column is the exact opposite of it.
        QCOMPARE(RKUpdate::relaunchesInFront(interactive, silent, autoInstall), asks);
        QCOMPARE(RKUpdate::announcesHeldUpdate(silent, autoInstall), announces);
        QCOMPARE(RKUpdate::liveWorkGateApplies(interactive, silent, autoInstall), gate);
    }

    void previewRecord()
    {
        test::UpdateWorld world;
        RKUpdate::_devStagePreview(QStringLiteral("9.9"), QStringLiteral("n"), std::nullopt, true);
        QCOMPARE(RKUpdate::pendingUpdate(),
                 std::optional<RKUpdate::PendingUpdate>({QStringLiteral("9.9"), std::nullopt}));
        // The preview's staged location is /dev/null, the value swapAndRelaunch refuses to
        // install.
        QCOMPARE(RKUpdate::claimPending()->first, QUrl::fromLocalFile(QStringLiteral("/dev/null")));
    }

    // The install-location rule, home "/home/someone". Where a row hinged on the Mac (names compared
    // case-blind, the ".app" ending, sub-folders of Applications), it becomes the Linux case of the
    // same intent: the folder must lie directly in /opt or ~/.local/opt, and names compare exactly.
    void location_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("installs");
        QTest::addRow("the person's own opt folder") << "/home/someone/.local/opt/tessel-calendar" << true;
        QTest::addRow("the system opt folder") << "/opt/tessel-calendar" << true;
        // Sub-folders of the roots do not qualify here: the app folder lies directly in a root.
        QTest::addRow("a sub-folder of opt") << "/opt/utilities/some-tool" << false;
        QTest::addRow("a store's sub-folder of opt") << "/opt/setapp/tessel-calendar" << false;
        // Linux names are case-sensitive: a root spelled otherwise is another folder.
        QTest::addRow("opt spelled in capitals") << "/OPT/tessel-calendar" << false;
        QTest::addRow("a build inside a hidden worktree")
            << "/home/someone/Developer/.tessel-wt/engine/build/tessel-calendar" << false;
        QTest::addRow("a build folder inside a worktree")
            << "/home/someone/Developer/.other-wt/build.noindex/tessel-calendar" << false;
        QTest::addRow("an IDE build product")
            << "/home/someone/.cache/build/App-abc/Release/tessel-calendar" << false;
        QTest::addRow("a copy unpacked in the temporary folder")
            << "/tmp/AppTranslocation/1234/d/tessel-calendar" << false;
        // A bare prefix test on "/opt" would let this path through; the root has to match as a
        // whole folder name.
        QTest::addRow("a folder whose name only begins like opt") << "/opt-old/tessel-calendar" << false;
        QTest::addRow("a look-alike folder in the home folder")
            << "/home/someone/.local/opt Backup/tessel-calendar" << false;
        QTest::addRow("the Downloads folder") << "/home/someone/Downloads/tessel-calendar" << false;
        // In place of the ".app" ending: the folder needs a name, and not a hidden one.
        QTest::addRow("no folder name") << "/opt/" << false;
        QTest::addRow("the root of the home spelled in capitals")
            << "/home/someone/.local/OPT/tessel-calendar" << false;
        QTest::addRow("an app folder inside another app folder")
            << "/opt/tessel-calendar/resources/helper" << false;
        // Beside the rows above: standardising, the home's "~" and hidden names.
        QTest::addRow("dot and dot-dot standardised away") << "/opt/./x/../tessel-calendar" << true;
        // The tilde stands for the home passed as the second argument, not for the home of the
        // account running the test.
        QTest::addRow("a leading tilde is the home") << "~/.local/opt/tessel-calendar" << true;
        QTest::addRow("a hidden folder name") << "/opt/.tessel-calendar" << false;
    }
    void location()
    {
        QFETCH(QString, path);
        QFETCH(bool, installs);
        QCOMPARE(RKUpdate::installsInPlace(path, QStringLiteral("/home/someone")), installs);
    }

    void locationResolvesLinks()
    {
        test::UpdateWorld world;
        // A home reached through a link counts as the home it points to.
        const QString real = world.home() + QStringLiteral("/real");
        // The folders are really created, because links can be resolved only on an existing file
        // system.
        QVERIFY(QDir().mkpath(real + QStringLiteral("/.local/opt/tessel-calendar")));
        const QString linked = world.home() + QStringLiteral("/linked");
        QVERIFY(QFile::link(real, linked));
        // Link and real path are tried on both sides, so resolving just the path or just the home
        // would fail one of the two checks.
        QVERIFY(RKUpdate::installsInPlace(real + QStringLiteral("/.local/opt/tessel-calendar"), linked));
        QVERIFY(RKUpdate::installsInPlace(linked + QStringLiteral("/.local/opt/tessel-calendar"), real));
        // Resolving a link does not widen the rule: this path ends up directly in the home,
        // outside .local/opt.
        QVERIFY(!RKUpdate::installsInPlace(linked + QStringLiteral("/tessel-calendar"), real));
    }
};

// The Q_OBJECT class is defined in a .cpp, so the generated moc code is included after it; without
// that the test would not link.
QTEST_MAIN(TestRKUpdateState)
#include "tst_RKUpdateState.moc"
