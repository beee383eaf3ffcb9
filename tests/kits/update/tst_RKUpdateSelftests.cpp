/*
 * Runs the self-tests that the update kit carries and compares their results word for word. The
 * rule tests return a list of failures; the copy check and the gate return failures together with
 * notes about what was measured. Besides the passing runs, some tests give a self-test a broken
 * check or an unsuitable app folder, to show that it reports this instead of passing quietly.
 */
#include "kits/update/RKUpdateSelftests.h"
#include "kits/update/RKUpdateSwapScript.h"
#include "kits/update/SwapTestKit.h"
#include "kits/update/UpdateTestKit.h"

#include <QtTest>

using namespace tessel;

class TestRKUpdateSelftests : public QObject
{
    Q_OBJECT

private slots:
    void rulesHold()
    {
        // An empty list means that the rules held. Comparing lists, and not just testing for
        // emptiness, lets a failed run show what differs.
        QCOMPARE(RKUpdate::locationSelftest(), QStringList());
        QCOMPARE(RKUpdate::courtesySelftest(), QStringList());
        QCOMPARE(RKUpdate::silentSwitchSelftest(), QStringList());
        QCOMPARE(RKUpdate::headlessTargetSelftest(), QStringList());
    }

    void copyCheckPasses()
    {
        test::UpdateWorld world;
        const auto [failures, notes] = RKUpdate::copyCheckSelftest();
        QCOMPARE(failures, QStringList());
        QCOMPARE(notes,
                 QStringList{QStringLiteral(
                     "copy check: PASSED (1 decoy, 6 controls; paths with a space and a backslash; a plain "
                     "launch with no argument; numeric roles because /bin/sleep needs a number)")});
        // Its folder is gone and none of its processes is left.
        QCOMPARE(QDir(QDir::tempPath()).entryList({QStringLiteral("RKUpdate-copycheck-*")}), QStringList());
    }

    // The decoy runs with an argument that is in the role list, so it must not count as a running
    // copy. A check that ignores the list reports it all the same, while the six controls still
    // pass, so one failure is expected and no more.
    void copyCheckCatchesACheckThatCountsRoles()
    {
        test::UpdateWorld world;
        // A running() that ignores the role list: the one decoy line, and nothing else.
        const auto [failures, notes] = RKUpdate::copyCheckSelftest(
            [](const QStringList &) { return RKUpdate::shimRunningFunction({}); });
        QCOMPARE(failures, QStringList{QStringLiteral("decoy: `CopyCheckExe 31` is a role in the list, yet "
                                                      "running() still reports a copy running")});
        QVERIFY(notes.value(0).startsWith(QStringLiteral("copy check: 1 failure(s) (1 decoy, 6 controls;")));
    }

    void gatePasses()
    {
        test::UpdateWorld world;
        const QString bundle = world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        QVERIFY(test::makeAppFolder(bundle, QStringLiteral("1.4.2"), QStringLiteral("58")));
        // The gate needs a plain file under resources to build its third decoy. Without one it
        // reports that decoy as not measured, as the next test shows.
        QFile resource(bundle + QStringLiteral("/resources/strings.txt"));
        QVERIFY(resource.open(QIODevice::WriteOnly));
        resource.write("hello\n");
        resource.close();
        // Taken once the bundle is complete and before the gate runs, so an equal time afterwards
        // shows that the gate left the manifest alone.
        const QDateTime before = QFileInfo(bundle + QStringLiteral("/manifest.json")).lastModified();
        const auto [failures, notes] = RKUpdate::gateSelftest(bundle);
        QCOMPARE(failures, QStringList());
        QCOMPARE(notes,
                 QStringList{QStringLiteral("control: this notarized bundle was accepted and staged")});
        QCOMPARE(QFileInfo(bundle + QStringLiteral("/manifest.json")).lastModified(), before);
        // The throwaway key is no longer trusted, and the gate's folders are gone.
        QCOMPARE(RKUpdate::trustedKeyOverride(), std::optional<QByteArray>(QByteArray(32, 'k')));
        QCOMPARE(QDir(RKUpdate::stagingRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    }

    void gateWithOnlyLanguageFolders()
    {
        test::UpdateWorld world;
        const QString bundle = world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        QVERIFY(test::makeAppFolder(bundle, QStringLiteral("1.4.2"), QStringLiteral("58")));
        // Here resources holds a folder but no file. The control is still accepted and staged, and
        // the decoy that can't be built counts as a failure.
        QVERIFY(QDir().mkpath(bundle + QStringLiteral("/resources/en.lproj")));
        const auto [failures, notes] = RKUpdate::gateSelftest(bundle);
        QCOMPARE(failures, QStringList{QStringLiteral("decoy 3 could not be built: NOT MEASURED")});
        QCOMPARE(notes,
                 QStringList{QStringLiteral("control: this notarized bundle was accepted and staged")});
    }

    void gateWithoutAnAppFolder()
    {
        test::UpdateWorld world;
        // Nothing was created at this path, so there is nothing to zip. The gate must end with a
        // single failure and no note about a control.
        const auto [failures, notes] = RKUpdate::gateSelftest(world.home() + QStringLiteral("/nothing-here"));
        QCOMPARE(failures,
                 QStringList{QStringLiteral("could not zip this bundle: the gate was NOT MEASURED")});
        QVERIFY(notes.isEmpty());
    }
};

QTEST_MAIN(TestRKUpdateSelftests)
#include "tst_RKUpdateSelftests.moc"
