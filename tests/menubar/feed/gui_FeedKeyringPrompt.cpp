#include "menubar/feed/FeedTestWorld.h"
#include "menubar/feed/SessionVault.h"
#include "platform/Keychain.h"
#include "platform/ProcessEnd.h"
#include "support/FakeServer.h"
#include "support/PromptingKeyring.h"
#include "support/SessionBusDaemon.h"
#include "support/TempHome.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <optional>

using namespace tessel;

namespace {
// The keyring's password dialog stays open longer than a keychain call's budget.
constexpr int personTakesMs = Keychain::budgetMs + 1500;
// How late the service answers the quit's dismissal: far past the quit's own wait for it
// (`Keychain::quitDismissMs`, a second), and within the bus's default wait for an answer (25 s), so a quit
// that waited for the service with no bound of its own, or with the bus's, would hear the answer before it
// ended.
constexpr int serviceAnswersLateMs = 20000;
// What the quit may take past its wait for the service: the settle of its workers, which may run to its
// own bound (`ProcessEnd::usualBound`), and the teardown; and 8 s for a loaded machine (two busy cores took
// up to 6.5 s), generous, the whole still far under the late answer, so a wait bounded at several seconds is
// caught as well as one with none.
constexpr int quitBeyondItsWaitMs = int(ProcessEnd::usualBound.count()) + 8000;
// A launch of the whole program on a loaded machine, to the keyring's first read, takes far less; the
// wait ends as soon as the prompt comes or the program has ended.
constexpr int launchReachesTheKeyringMs = 150000;

const KeychainItem keptSession{QString::fromLatin1(menubar::SessionVault::service),
                               QString::fromLatin1(menubar::SessionVault::account), std::nullopt};
} // namespace

// The program launched on a desktop whose keyring is locked (tests/support/prompt-secrets, on this test's
// own D-Bus session bus, where nothing else can be started in the secret service's name): the session it
// kept from the last run is read once the person has unlocked the keyring at its prompt, and the feed
// pulls with it; it does not read as absent while the prompt is still open.
class gui_FeedKeyringPrompt : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void launchReadsWaitForTheKeyringToOpen();
    void quitTakesTheOpenPromptAway_data();
    void quitTakesTheOpenPromptAway();
    void cleanup();

private:
    // Starts the stand-in with the last run's web session in its keyring, locked; false when it did not.
    bool keyringLockedWithTheKeptSession(const QStringList &arguments);
    // Launches the program and waits for the prompt its launch puts on screen: the prompt's line, or
    // empty when the program ended first.
    QString launchToThePrompt(const test::FakeServer &web, const test::FakeServer &hub);
    // Ends the launched program, before the keyring it reads goes.
    void endApp();

    // A bus of the test's own, on which only the stand-in can own the secret service's name: a program or
    // a call a failed case leaves behind cannot have the desktop's keyring started in its place.
    test::SessionBusDaemon m_bus;
    // The test seeds the service from its own thread, the GUI thread, on purpose.
    const Keychain::GuiThreadAllowance m_directCalls;
    test::TempHome m_home;
    std::optional<test::PromptingKeyring> m_keyring;
    QProcess m_app;
};

void gui_FeedKeyringPrompt::initTestCase()
{
    const test::SessionBusDaemon::Started started = m_bus.start(test::SessionBusDaemon::Services::none);
    if (started == test::SessionBusDaemon::Started::notInstalled) QSKIP("dbus-daemon is not installed");
    QVERIFY2(started == test::SessionBusDaemon::Started::running, "the bus daemon named no address");
}

bool gui_FeedKeyringPrompt::keyringLockedWithTheKeptSession(const QStringList &arguments)
{
    m_keyring.emplace(QStringLiteral(TESSEL_PROMPT_SECRETS), arguments);
    // The last run's web session, then the keyring locks, as it does when the person logs in again.
    return m_keyring->startAsTheKeychain() &&
           Keychain::add(keptSession, R"({"t":"sess-kept","e":"ada@example.com","x":0})").ok() &&
           m_keyring->lock();
}

QString gui_FeedKeyringPrompt::launchToThePrompt(const test::FakeServer &web, const test::FakeServer &hub)
{
    // The launched program's session bus is this test's own.
    m_app.setProcessEnvironment(test::feedLaunchEnvironment(web, hub));
    m_app.setProcessChannelMode(QProcess::ForwardedChannels);
    m_app.start(QStringLiteral(TESSEL_APP_BINARY), {});
    if (!m_app.waitForStarted(tessel::test::mustComeMs)) return {};
    QString prompt;
    (void)QTest::qWaitFor(
        [&] {
            prompt = m_keyring->takeLine(QStringLiteral("prompt "), 0);
            return !prompt.isEmpty() || m_app.state() == QProcess::NotRunning;
        },
        launchReachesTheKeyringMs);
    return prompt;
}

void gui_FeedKeyringPrompt::launchReadsWaitForTheKeyringToOpen()
{
    QVERIFY(keyringLockedWithTheKeptSession({QStringLiteral("--keyring"), QStringLiteral("unlocked"),
                                             QStringLiteral("--hold"), QString::number(personTakesMs),
                                             QStringLiteral("--answer"), QStringLiteral("approve")}));
    test::FakeServer hub;
    test::FakeServer web;
    test::serveFeedAccount(web);
    QVERIFY2(!launchToThePrompt(web, hub).isEmpty(), "the program's launch read no locked keyring");

    auto pulledWithTheKeptSession = [&] {
        for (const auto &request : web.requestsTo(QStringLiteral("/api/calendar/prefs")))
            if (request.headers.value("authorization") == "Bearer sess-kept") return true;
        return false;
    };
    QVERIFY(QTest::qWaitFor(pulledWithTheKeptSession, personTakesMs + tessel::test::mustComeMs));
    QVERIFY(!m_keyring->takeLine(QStringLiteral("approved "), tessel::test::mustComeMs).isEmpty());
    // The kept session served: no trade of the shared keyring was needed.
    QVERIFY(hub.requestsTo(QStringLiteral("/native/web-handoff")).isEmpty());
    endApp();
    QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app.exitCode(), 0);
}

void gui_FeedKeyringPrompt::quitTakesTheOpenPromptAway_data()
{
    QTest::addColumn<bool>("serviceAnswers");
    QTest::addRow("the service takes it away at once") << true;
    // The quit waits a second for the service, never for as long as it takes.
    QTest::addRow("the service answers the dismissal late") << false;
}

// The program quits while the keyring's prompt it opened at launch is still open: the prompt goes with
// it, instead of holding the keyboard and pointer until someone presses Cancel, and the quit ends well, in
// its own time, whether or not the service answers.
void gui_FeedKeyringPrompt::quitTakesTheOpenPromptAway()
{
    QFETCH(bool, serviceAnswers);
    QVERIFY(keyringLockedWithTheKeptSession({QStringLiteral("--keyring"), QStringLiteral("unlocked")}));
    if (!serviceAnswers) m_keyring->send("delay Dismiss " + QByteArray::number(serviceAnswersLateMs));

    test::FakeServer hub;
    test::FakeServer web;
    const QString prompt = launchToThePrompt(web, hub);
    QVERIFY2(!prompt.isEmpty(), "the program's launch read no locked keyring");
    const QString path = prompt.mid(QStringLiteral("prompt ").size());

    QElapsedTimer sinceQuit;
    sinceQuit.start();
    m_app.terminate();
    if (serviceAnswers) {
        QCOMPARE(m_keyring->takeLine(QStringLiteral("dismissed "), tessel::test::mustComeMs),
                 QStringLiteral("dismissed ") + path);
    } else {
        QVERIFY(!m_keyring->takeLine(QStringLiteral("delayed Dismiss"), tessel::test::mustComeMs).isEmpty());
    }
    QVERIFY(QTest::qWaitFor([&] { return m_app.state() == QProcess::NotRunning; }, tessel::test::mustComeMs));
    const qint64 quitTookMs = sinceQuit.elapsed();
    QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app.exitCode(), 0);
    if (!serviceAnswers) {
        qInfo("the quit ended %lld ms after it was asked", quitTookMs);
        // The late answer had not come when the program was gone: the answer did not end its wait.
        QCOMPARE(m_keyring->count(QStringLiteral("answered Dismiss")), 0);
        // Nor did a bound of its own much longer than the second's: measured from the quit request, with
        // the margin above.
        QVERIFY2(quitTookMs <= Keychain::quitDismissMs + quitBeyondItsWaitMs,
                 qPrintable(QStringLiteral("the quit ended %1 ms after it was asked").arg(quitTookMs)));
    }
    // Nothing else came on screen on the way out.
    QCOMPARE(m_keyring->count(QStringLiteral("prompt ")), 1);
}

void gui_FeedKeyringPrompt::cleanup()
{
    endApp();
    m_keyring.reset();
}

void gui_FeedKeyringPrompt::endApp()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.terminate();
        if (!m_app.waitForFinished(tessel::test::mustComeMs)) m_app.kill();
    }
}

QTEST_MAIN(gui_FeedKeyringPrompt)
#include "gui_FeedKeyringPrompt.moc"
