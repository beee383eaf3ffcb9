#include "menubar/feed/FeedTestWorld.h"
#include "menubar/feed/SessionVault.h"
#include "platform/Keychain.h"
#include "support/FakeServer.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace tessel;
using tessel::test::FakeReply;

// The whole road through a real Secret Service: the program, started in this test's private D-Bus
// session with a gnome-keyring daemon holding a shared keyring item, trades it at the fake hub and web
// service for a product session, keeps that session in the keyring, and pulls the account's settings
// and events with it.
class gui_FeedKeyring : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void oneFullCycle();
    void demoSendsNothing_data();
    void demoSendsNothing();
    void cleanupTestCase();

private:
    // The test seeds and reads the service from its own thread, the GUI thread, on purpose.
    const Keychain::GuiThreadAllowance m_directCalls;
    QProcess m_app;
    // How long after its start the program traded the shared key when not in demo mode.
    qint64 m_tradeAfterMs = 0;
};

void gui_FeedKeyring::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "runs inside a D-Bus session");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty(),
             "gnome-keyring is installed by scripts/setup");
    QProcess daemon;
    daemon.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("printf '\\n' | gnome-keyring-daemon --unlock --daemonize --components=secrets")});
    QVERIFY(daemon.waitForFinished(60000));
    for (const QByteArray &line : daemon.readAllStandardOutput().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) qputenv(line.left(eq).constData(), line.mid(eq + 1));
    }
    QVERIFY(QTest::qWaitFor([] { return Keychain::secretServiceBackend() != nullptr; }, 60000));
    Keychain::setBackend(Keychain::secretServiceBackend());
    QCOMPARE(Keychain::backendName(), QStringLiteral("secret-service"));
}

void gui_FeedKeyring::oneFullCycle()
{
    const KeychainItem keyring{QStringLiteral("app.kestrano.keyring"), QStringLiteral("keyring"),
                               QStringLiteral("KESTRANO01.app.kestrano.keyring")};
    Keychain::remove(keyring);
    QVERIFY(Keychain::add(keyring, "kes_integration-keyring", QStringLiteral("Kestrano account")).ok());

    test::FakeServer hub;
    test::FakeServer web;
    hub.on("POST", QStringLiteral("/native/web-handoff"), FakeReply::json(R"({"sso_token":"sso-int"})"));
    web.on("POST", QStringLiteral("/auth/kestrano/keyring"),
           FakeReply::json(R"({"sess":"sess-int","email":"ada@example.com","exp":0})"));
    test::serveFeedAccount(web);

    m_app.setProcessEnvironment(test::feedLaunchEnvironment(web, hub));
    m_app.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer sinceStart;
    sinceStart.start();
    m_app.start(QStringLiteral(TESSEL_APP_BINARY), {});
    QVERIFY(m_app.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return !hub.requestsTo(QStringLiteral("/native/web-handoff")).isEmpty(); },
                            60000));
    m_tradeAfterMs = sinceStart.elapsed();

    auto pulled = [&](const QString &path) {
        for (const auto &request : web.requestsTo(path))
            if (request.headers.value("authorization") == "Bearer sess-int") return true;
        return false;
    };
    QVERIFY(QTest::qWaitFor(
        [&] {
            return pulled(QStringLiteral("/api/calendar/prefs")) &&
                   pulled(QStringLiteral("/api/calendar/events"));
        },
        60000));
    // The feed's vault trades once; the calendar window's own web session (the weather's approximate
    // place at launch) may trade once more, with the same keyring.
    const auto handoff = hub.requestsTo(QStringLiteral("/native/web-handoff"));
    QVERIFY(handoff.size() == 1 || handoff.size() == 2);
    for (const auto &request : handoff)
        QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer kes_integration-keyring"));
    QCOMPARE(
        QJsonDocument::fromJson(handoff.first().body).object().value(QStringLiteral("origin")).toString(),
        web.baseUrl());

    // The program kept its product session in the keyring, where a fresh reader finds it.
    Keychain::setBackend(Keychain::secretServiceBackend());
    // The program writes it on its keychain worker, which may finish after the hub heard from it.
    KeychainResult vault;
    QVERIFY(QTest::qWaitFor(
        [&] {
            vault = Keychain::read(KeychainItem{QString::fromLatin1(menubar::SessionVault::service),
                                                QStringLiteral("session"), std::nullopt});
            return vault.ok();
        },
        60000));
    const QJsonObject stored = QJsonDocument::fromJson(vault.data).object();
    QCOMPARE(stored.value(QStringLiteral("t")).toString(), QStringLiteral("sess-int"));
    QCOMPARE(stored.value(QStringLiteral("e")).toString(), QStringLiteral("ada@example.com"));
    QCOMPARE(stored.value(QStringLiteral("x")).toDouble(), 0.0);
}

void gui_FeedKeyring::demoSendsNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("tcDemo");
    QTest::addRow("--demo") << QStringList{QStringLiteral("--demo")} << QString();
    QTest::addRow("TC_DEMO=1") << QStringList{} << QStringLiteral("1");
}

void gui_FeedKeyring::demoSendsNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QString, tcDemo);
    if (m_app.state() != QProcess::NotRunning) {
        m_app.terminate();
        QVERIFY(m_app.waitForFinished(60000));
    }
    // A keyring is there, yet the feed in demo mode trades nothing and pulls nothing. (The account kit's
    // own zero-click hand-off at "/native/handoff" is not the feed's and may run.)
    const KeychainItem keyring{QStringLiteral("app.kestrano.keyring"), QStringLiteral("keyring"),
                               QStringLiteral("KESTRANO01.app.kestrano.keyring")};
    Keychain::remove(keyring);
    QVERIFY(Keychain::add(keyring, "kes_integration-keyring", QStringLiteral("Kestrano account")).ok());
    test::FakeServer hub;
    test::FakeServer web;
    QProcess app;
    QProcessEnvironment env = test::feedLaunchEnvironment(web, hub);
    if (!tcDemo.isEmpty()) env.insert(QStringLiteral("TC_DEMO"), tcDemo);
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(TESSEL_APP_BINARY), args);
    QVERIFY(app.waitForStarted());
    // Twice as long as the program outside demo mode took to trade its key (the full cycle measured
    // it), or 2.5 s when that case did not run.
    QTest::qWait(m_tradeAfterMs > 0 ? int(2 * m_tradeAfterMs) : 2500);
    QCOMPARE(app.state(), QProcess::Running);
    app.terminate();
    if (!app.waitForFinished(5000)) app.kill();
    QVERIFY(hub.requestsTo(QStringLiteral("/native/web-handoff")).isEmpty());
    QVERIFY(web.requests().isEmpty());
}

void gui_FeedKeyring::cleanupTestCase()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.terminate();
        if (!m_app.waitForFinished(5000)) m_app.kill();
    }
}

QTEST_MAIN(gui_FeedKeyring)
#include "gui_FeedKeyring.moc"
