#include "menubar/feed/FeedTestWorld.h"
#include "menubar/feed/SessionVault.h"
#include "platform/Keychain.h"
#include "support/FakeServer.h"
#include "support/PromptingKeyring.h"
#include "support/TempHome.h"

#include <QProcess>
#include <QTest>

using namespace tessel;

namespace {
// The keyring's password dialog stays open longer than a keychain call's budget.
constexpr int personTakesMs = Keychain::budgetMs + 1500;
// Far past the quit's wait for the service: a program that waited for this answer would still run.
constexpr int serviceNeverAnswersMs = 120000;

const KeychainItem keptSession{QString::fromLatin1(menubar::SessionVault::service),
                               QString::fromLatin1(menubar::SessionVault::account), std::nullopt};
} // namespace

// The program launched on a desktop whose keyring is locked (tests/support/prompt-secrets, in this test's
// private D-Bus session): the session it kept from the last run is read once the person has unlocked
// the keyring at its prompt, and the feed pulls with it; it does not read as absent while the prompt
// is still open.
class gui_FeedKeyringPrompt : public QObject
{
    Q_OBJECT
private slots:
    void launchReadsWaitForTheKeyringToOpen();
    void quitTakesTheOpenPromptAway_data();
    void quitTakesTheOpenPromptAway();
    void cleanup();

private:
    // Ends the launched program, before the keyring it reads goes.
    void endApp();

    // The test seeds the service from its own thread, the GUI thread, on purpose.
    const Keychain::GuiThreadAllowance m_directCalls;
    test::TempHome m_home;
    QProcess m_app;
};

void gui_FeedKeyringPrompt::launchReadsWaitForTheKeyringToOpen()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "runs inside a D-Bus session");
    test::PromptingKeyring keyring(QStringLiteral(TESSEL_PROMPT_SECRETS),
                                   {QStringLiteral("--keyring"), QStringLiteral("unlocked"),
                                    QStringLiteral("--hold"), QString::number(personTakesMs),
                                    QStringLiteral("--answer"), QStringLiteral("approve")});
    QVERIFY(keyring.startAsTheKeychain());
    // The last run's web session, then the keyring locks, as it does when the person logs in again.
    QVERIFY(Keychain::add(keptSession, R"({"t":"sess-kept","e":"ada@example.com","x":0})").ok());
    QVERIFY(keyring.lock());

    test::FakeServer hub;
    test::FakeServer web;
    test::serveFeedAccount(web);
    m_app.setProcessEnvironment(test::feedLaunchEnvironment(web, hub));
    m_app.setProcessChannelMode(QProcess::ForwardedChannels);
    m_app.start(QStringLiteral(TESSEL_APP_BINARY), {});
    QVERIFY(m_app.waitForStarted());

    QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), 30000).isEmpty());
    auto pulledWithTheKeptSession = [&] {
        for (const auto &request : web.requestsTo(QStringLiteral("/api/calendar/prefs")))
            if (request.headers.value("authorization") == "Bearer sess-kept") return true;
        return false;
    };
    QVERIFY(QTest::qWaitFor(pulledWithTheKeptSession, personTakesMs + 30000));
    QVERIFY(!keyring.takeLine(QStringLiteral("approved "), tessel::test::mustComeMs).isEmpty());
    // The kept session served: no trade of the shared keyring was needed.
    QVERIFY(hub.requestsTo(QStringLiteral("/native/web-handoff")).isEmpty());
    endApp();
}

void gui_FeedKeyringPrompt::quitTakesTheOpenPromptAway_data()
{
    QTest::addColumn<bool>("serviceAnswers");
    QTest::addRow("the service takes it away at once") << true;
    // The quit waits a short while for the service, never for as long as it takes.
    QTest::addRow("the service never answers the dismissal") << false;
}

// The program quits while the keyring's prompt it opened at launch is still open: the prompt goes with
// it, instead of holding the keyboard and pointer until someone presses Cancel, and the quit ends in its
// own time whether or not the service answers.
void gui_FeedKeyringPrompt::quitTakesTheOpenPromptAway()
{
    QFETCH(bool, serviceAnswers);
    QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "runs inside a D-Bus session");
    test::PromptingKeyring keyring(QStringLiteral(TESSEL_PROMPT_SECRETS),
                                   {QStringLiteral("--keyring"), QStringLiteral("unlocked")});
    QVERIFY(keyring.startAsTheKeychain());
    QVERIFY(Keychain::add(keptSession, R"({"t":"sess-kept","e":"ada@example.com","x":0})").ok());
    QVERIFY(keyring.lock());
    if (!serviceAnswers) keyring.send("delay Dismiss " + QByteArray::number(serviceNeverAnswersMs));

    test::FakeServer hub;
    test::FakeServer web;
    m_app.setProcessEnvironment(test::feedLaunchEnvironment(web, hub));
    m_app.setProcessChannelMode(QProcess::ForwardedChannels);
    m_app.start(QStringLiteral(TESSEL_APP_BINARY), {});
    QVERIFY(m_app.waitForStarted());
    const QString prompt = keyring.takeLine(QStringLiteral("prompt "), 30000);
    QVERIFY(!prompt.isEmpty());
    const QString path = prompt.mid(QStringLiteral("prompt ").size());

    m_app.terminate();
    if (serviceAnswers) {
        QCOMPARE(keyring.takeLine(QStringLiteral("dismissed "), tessel::test::mustComeMs),
                 QStringLiteral("dismissed ") + path);
    } else {
        QVERIFY(!keyring.takeLine(QStringLiteral("delayed Dismiss"), tessel::test::mustComeMs).isEmpty());
    }
    QVERIFY(QTest::qWaitFor([&] { return m_app.state() == QProcess::NotRunning; }, tessel::test::mustComeMs));
    QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
    // Nothing else came on screen on the way out.
    QCOMPARE(keyring.count(QStringLiteral("prompt ")), 1);
}

void gui_FeedKeyringPrompt::cleanup()
{
    endApp();
}

void gui_FeedKeyringPrompt::endApp()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.terminate();
        if (!m_app.waitForFinished(10000)) m_app.kill();
    }
}

QTEST_MAIN(gui_FeedKeyringPrompt)
#include "gui_FeedKeyringPrompt.moc"
