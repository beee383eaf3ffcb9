/*
 * Checks what RKUpdate::start() does when the program launches: whether it stays off, how it
 * judges an earlier swap, and when it sends the first check. Each test prepares the installed app,
 * the saved values and the switches first and calls start() last, because start() acts on what it
 * finds. The outcome is read from the log sentences, the saved values and the requests that reach
 * a fake feed server. Tests that let a check begin also wait for it to end.
 */
#include "kits/update/CheckProbe.h"
#include "kits/update/UpdateTestKit.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/FakeServer.h"

#include <QtTest>

using namespace tessel;

namespace {

// The path at which the fake server answers. It lies below the feed base that the tests set to the
// server's own address.
const QString feedPath = QStringLiteral("/tessel-calendar/appcast.json");

} // namespace

class TestRKUpdateStart : public QObject
{
    Q_OBJECT

private slots:
    // The environment belongs to the whole process. Clearing the variable here also covers a test
    // that left early on a failed check, so no later test starts with the updater off.
    void cleanup() { qunsetenv("RK_UPDATE_OFF"); }

    void emptyKeyWritesTheSystemLogOnly()
    {
        test::UpdateWorld world;
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        RKUpdate::setAppKey(QString());
        RKUpdate::start();
        // With an empty key the reason for staying off goes to the system log alone, and the
        // update log gets no sentence.
        QVERIFY(world.systemLog().contains(QStringLiteral("[RKUpdate] appKey not set; updater disabled")));
        QVERIFY(world.logSentences().isEmpty());
    }

    void environmentSwitch_data()
    {
        // The value must be exactly 1. Both "true" and a 1 followed by a blank leave the updater
        // on.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("off");
        QTest::addRow("exactly 1 stops") << QByteArray("1") << true;
        QTest::addRow("true does not") << QByteArray("true") << false;
        QTest::addRow("1 with a blank does not") << QByteArray("1 ") << false;
    }
    void environmentSwitch()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, off);
        test::UpdateWorld world;
        test::FakeServer server;
        server.on("GET", feedPath, test::FakeReply::json("{}"));
        RKUpdate::setFeedBase(server.baseUrl());
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        qputenv("RK_UPDATE_OFF", value);
        RKUpdate::setFirstCheckDelayForTests(std::chrono::milliseconds(100));
        RKUpdate::start();
        // The short delay is in force only while start() runs. It is put back before the first
        // check that could end the test early and carry it into later ones.
        RKUpdate::setFirstCheckDelayForTests(RKUpdate::firstCheckDelay);
        QCOMPARE(world.systemLog().contains(
                     QStringLiteral("[RKUpdate] RK_UPDATE_OFF=1: updater off for this process")),
                 off);
        if (off) {
            // Four times the 100 ms delay, so a check that had been scheduled in spite of the
            // variable would have had time to send its request.
            QTest::qWait(400);
            QVERIFY(server.requests().isEmpty());
            QVERIFY(world.logSentences().isEmpty());
        } else {
            QVERIFY(server.waitForRequests(1));
            // The check has to end before the server and the world are destroyed at the end of the
            // test.
            QTRY_VERIFY(!RKUpdate::isChecking());
        }
    }

    void notInstalled_data()
    {
        QTest::addColumn<bool>("signingKey");
        QTest::addRow("with a signing key") << true;
        QTest::addRow("without a signing key") << false;
    }
    void notInstalled()
    {
        QFETCH(bool, signingKey);
        test::UpdateWorld world;
        // Both rows expect the same single sentence. The location is therefore reported whether or
        // not there is a key, and a missing key adds no second sentence.
        if (!signingKey) {
            RKUpdate::setTrustedKeyForTests(std::nullopt);
            if (RKUpdate::builtInPublicKey()) QSKIP("this build carries an update signing key");
        }
        // A folder in the home directory, but neither below /opt nor below ~/.local/opt, so the
        // updater must not replace this copy.
        const QString path = world.home() + QStringLiteral("/Downloads/tessel-calendar");
        RKUpdate::setTargetBundlePath(path);
        RKUpdate::start();
        QCOMPARE(world.logSentences(),
                 QStringList{
                     QStringLiteral("running from ") + path +
                     QStringLiteral(", which is not an installable location (outside /opt and ~/.local/opt, "
                                    "or inside another app): updater off, so the feed cannot replace this "
                                    "copy")});
    }

    void swapTook()
    {
        test::UpdateWorld world;
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        // The clock is pinned so that the reported duration can be compared exactly.
        const QDateTime now(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);
        Clock::Override clock(now);
        Defaults &store = RKUpdate::rkStore();
        store.setValue(QStringLiteral("RKUpdateJustUpdatedTo"), QStringLiteral("1.4.2"));
        // The swap start is saved in seconds with a fraction. It lies 12.5 s before the pinned
        // time, and the log sentence must give that same difference.
        store.setValue(QStringLiteral("RKUpdateJustUpdatedAt"), double(now.toSecsSinceEpoch()) - 12.5);
        // Two earlier failures of the same version are on record, to show that a successful swap
        // clears them as well.
        store.setValue(QStringLiteral("RKUpdateSwapFailVersion"), QStringLiteral("1.4.2"));
        store.setValue(QStringLiteral("RKUpdateSwapFailCount"), 2);
        QStringList justUpdated;
        RKUpdate::setOnJustUpdated([&](const QString &version) { justUpdated.append(version); });
        RKUpdate::start();
        QTRY_COMPARE(justUpdated, QStringList{QStringLiteral("1.4.2")});
        // The extra wait gives a second callback time to arrive, so the size check proves that the
        // update is announced once.
        QTest::qWait(50);
        QCOMPARE(justUpdated.size(), 1);
        QCOMPARE(world.logSentences(),
                 QStringList{QStringLiteral(
                     "running v1.4.2 after a swap; update took 12.5 s (swap start to this launch)")});
        // Once the success has been reported, all four values must be gone; otherwise the next
        // launch would find the same swap again.
        for (const char *key : {"RKUpdateJustUpdatedTo", "RKUpdateJustUpdatedAt", "RKUpdateSwapFailVersion",
                                "RKUpdateSwapFailCount"})
            QVERIFY2(!store.contains(QString::fromLatin1(key)), key);
    }

    void swapStartNotRecorded()
    {
        test::UpdateWorld world;
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        // The version is saved without a start time. The swap still counts as successful, and the
        // sentence says that the start is missing instead of giving a duration.
        RKUpdate::rkStore().setValue(QStringLiteral("RKUpdateJustUpdatedTo"), QStringLiteral("1.4.2"));
        RKUpdate::start();
        QCOMPARE(world.logSentences(),
                 QStringList{
                     QStringLiteral("running v1.4.2 after a swap; update took (swap start not recorded)")});
    }

    void swapDidNotTake_data()
    {
        QTest::addColumn<QString>("failVersion");
        QTest::addColumn<int>("failCount");
        QTest::addColumn<int>("attempt");
        // With nothing saved, the failure counts as attempt 1. A count of 5 that belongs to 1.4.1
        // says nothing about 1.4.3, so it also gives 1. A count saved for 1.4.3 itself goes up by
        // one: 1 becomes 2, and 2 becomes 3, where the retries pause.
        QTest::addRow("first attempt") << QString() << 0 << 1;
        QTest::addRow("another version's count starts again") << QStringLiteral("1.4.1") << 5 << 1;
        QTest::addRow("second attempt") << QStringLiteral("1.4.3") << 1 << 2;
        QTest::addRow("third attempt pauses") << QStringLiteral("1.4.3") << 2 << 3;
    }
    void swapDidNotTake()
    {
        QFETCH(QString, failVersion);
        QFETCH(int, failCount);
        QFETCH(int, attempt);
        test::UpdateWorld world;
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        Defaults &store = RKUpdate::rkStore();
        // The saved target is 1.4.3 but the installed app is 1.4.2. That mismatch is how start()
        // can tell that the swap did not take.
        store.setValue(QStringLiteral("RKUpdateJustUpdatedTo"), QStringLiteral("1.4.3"));
        if (!failVersion.isEmpty()) {
            store.setValue(QStringLiteral("RKUpdateSwapFailVersion"), failVersion);
            store.setValue(QStringLiteral("RKUpdateSwapFailCount"), failCount);
        }
        // The probe exists before start() runs, so that a status reported during the launch is
        // counted.
        test::CheckProbe probe;
        RKUpdate::start();
        QStringList expected{
            QStringLiteral("swap to v1.4.3 did not take (attempt %1 of 3); still running v1.4.2")
                .arg(attempt)};
        // The second sentence belongs to the third attempt only; earlier failures leave the
        // retries running.
        if (attempt >= 3)
            expected.append(QStringLiteral(
                "v1.4.3 could not be installed after 3 attempts. Automatic retries are paused"));
        QCOMPARE(world.logSentences(), expected);
        QCOMPARE(store.stringValue(QStringLiteral("RKUpdateSwapFailVersion")),
                 std::optional<QString>(QStringLiteral("1.4.3")));
        QCOMPARE(store.intValue(QStringLiteral("RKUpdateSwapFailCount")), std::optional<qint64>(attempt));
        // The target is removed after a failure too. If it stayed, the next launch would count the
        // same swap a second time.
        QVERIFY(!store.contains(QStringLiteral("RKUpdateJustUpdatedTo")));
        // Only the pause is reported as a status. The first two failures appear in the log alone.
        QTRY_COMPARE(probe.statuses().size(), attempt >= 3 ? 1 : 0);
    }

    void firstCheckAfterTheDelay()
    {
        // The other checks run with a shortened delay, so the real value of 20 seconds is pinned
        // here.
        QCOMPARE(RKUpdate::firstCheckDelay, std::chrono::seconds(20));
        test::UpdateWorld world;
        test::FakeServer server;
        server.on("GET", feedPath, test::FakeReply::json("{}"));
        RKUpdate::setFeedBase(server.baseUrl());
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        RKUpdate::setFirstCheckDelayForTests(std::chrono::milliseconds(300));
        RKUpdate::start();
        RKUpdate::setFirstCheckDelayForTests(RKUpdate::firstCheckDelay);
        // start() returns before any check begins: nothing is running and no request has been
        // sent. The request may come only after the 300 ms have passed.
        QVERIFY(!RKUpdate::isChecking());
        QVERIFY(server.requests().isEmpty());
        QVERIFY(server.waitForRequests(1));
        QTRY_VERIFY(!RKUpdate::isChecking());
        // The first check runs by itself, so it is logged as not interactive, together with the
        // feed folder it uses.
        QVERIFY(world.logSentences().contains(QStringLiteral("check started (interactive=false, feed ") +
                                              server.baseUrl() + QStringLiteral("/tessel-calendar)")));
    }

    void firstCheckHonoursTheSwitch()
    {
        test::UpdateWorld world;
        test::FakeServer server;
        server.on("GET", feedPath, test::FakeReply::json("{}"));
        RKUpdate::setFeedBase(server.baseUrl());
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        // Auto-check is turned off before start(). The wait below is five times the 100 ms delay,
        // long enough for a request that ignored the switch to show up.
        RKUpdate::setAutoCheck(false);
        RKUpdate::setFirstCheckDelayForTests(std::chrono::milliseconds(100));
        RKUpdate::start();
        RKUpdate::setFirstCheckDelayForTests(RKUpdate::firstCheckDelay);
        QTest::qWait(500);
        QVERIFY(server.requests().isEmpty());
    }
};

QTEST_MAIN(TestRKUpdateStart)
#include "tst_RKUpdateStart.moc"
