/*
 * Sends the kit's check request as a real D-Bus signal and watches two places for its effect: the
 * requests that reach a fake feed server and the sentences in the updater log. UpdateWorld comes
 * first in each test because it resets the kit; the feed, the target and the hooks are then set
 * before RKUpdate::start(). Both tests need a running session bus.
 */
#include "kits/update/UpdateTestKit.h"
#include "support/FakeServer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QtTest>

using namespace tessel;

// The background-check request over the session bus of the test's desktop session.
class TestRKUpdateNotification : public QObject
{
    Q_OBJECT

private slots:
    void signalStartsABackgroundCheck()
    {
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        test::UpdateWorld world;
        test::FakeServer server;
        server.on("GET", QStringLiteral("/tessel-calendar/appcast.json"), test::FakeReply::json("{}"));
        RKUpdate::setFeedBase(server.baseUrl());
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        RKUpdate::start();

        // Path, interface and member are the same for each send; only the string argument says
        // which application is meant.
        auto send = [](const QString &name) {
            QDBusMessage message = QDBusMessage::createSignal(QStringLiteral("/com/kestrano/rkupdate"),
                                                              QStringLiteral("com.kestrano.rkupdate"),
                                                              QStringLiteral("CheckForUpdates"));
            message << name;
            return QDBusConnection::sessionBus().send(message);
        };
        // Another application's name is ignored.
        QVERIFY(send(QStringLiteral("rkupdate.other-app.checkForUpdates")));
        // Nothing signals that a message was ignored, so the test gives a wrong reaction half a
        // second to show itself.
        QTest::qWait(500);
        QVERIFY(server.requests().isEmpty());
        QVERIFY(!world.logSentences().contains(QStringLiteral("background check requested by notification")));

        // The middle part of the name is the app key that UpdateWorld sets.
        QVERIFY(send(QStringLiteral("rkupdate.tessel-calendar.checkForUpdates")));
        QVERIFY(server.waitForRequests(1));
        // The server sees the request before the check has ended, so wait for the end before
        // reading the log.
        QTRY_VERIFY(!RKUpdate::isChecking());
        const QStringList sentences = world.logSentences();
        QVERIFY(sentences.contains(QStringLiteral("background check requested by notification")));
        QVERIFY(sentences.contains(QStringLiteral("check started (interactive=false, feed ") +
                                   server.baseUrl() + QStringLiteral("/tessel-calendar)")));
    }

    void signalHonoursTheSwitch()
    {
        test::UpdateWorld world;
        test::FakeServer server;
        server.on("GET", QStringLiteral("/tessel-calendar/appcast.json"), test::FakeReply::json("{}"));
        RKUpdate::setFeedBase(server.baseUrl());
        world.installApp(QStringLiteral("1.4.2"), QStringLiteral("58"));
        // Automatic checks are switched off, though the kit still starts and listens.
        RKUpdate::setAutoEnabled([] { return false; });
        RKUpdate::start();
        QDBusMessage message = QDBusMessage::createSignal(QStringLiteral("/com/kestrano/rkupdate"),
                                                          QStringLiteral("com.kestrano.rkupdate"),
                                                          QStringLiteral("CheckForUpdates"));
        message << QStringLiteral("rkupdate.tessel-calendar.checkForUpdates");
        QVERIFY(QDBusConnection::sessionBus().send(message));
        // This sentence proves that the signal arrived. Without it, the empty request list below
        // could just as well mean a lost message.
        QTRY_VERIFY(
            world.logSentences().contains(QStringLiteral("background check requested by notification")));
        QTest::qWait(300);
        QVERIFY(server.requests().isEmpty());
    }
};

QTEST_MAIN(TestRKUpdateNotification)
#include "gui_RKUpdateNotification.moc"
