#include "menubar/clock/MenuBarClock.h"
#include "menubar/feed/FeedTestWorld.h"
#include "menubar/feed/SessionVault.h"
#include "menubar/panel/PanelView.h"
#include "menubar/presence/AppState.h"
#include "platform/Keychain.h"
#include "platform/KeychainPrompts.h"
#include "support/PanelTestKit.h"
#include "support/PromptingKeyring.h"
#include "support/SessionBusDaemon.h"
#include "support/SlowKeychain.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include <memory>

using namespace tessel;
using namespace tessel::menubar;

namespace {
const KeychainItem keptSession{QString::fromLatin1(SessionVault::service),
                               QString::fromLatin1(SessionVault::account), std::nullopt};
const KeychainItem keptKeyring{QStringLiteral("app.kestrano.keyring"), QStringLiteral("keyring"),
                               QStringLiteral("KESTRANO01.app.kestrano.keyring")};

const QString meetingTitle = QStringLiteral("Design review");
// The kept session's expiry for the rows that trade the keyring again: good at the first read, and
// within the margin of a trade once the clock has moved on by `laterSeconds`.
constexpr qint64 tradeSoonSeconds = 400;
constexpr qint64 laterSeconds = 200;

// What a person reaches from a signed-in tray face with a meeting ten minutes away.
enum class Step {
    nothing,
    disconnect,
    sessionEnded,
    sessionEndedThenRefused,
    tradeRefused,
    keyringGone,
    tradeFailsOffline,
    keyringLockedDismissed,
    promptOpenWhileOffline,
};
} // namespace

Q_DECLARE_METATYPE(Step)

// One state for the tray face in every sign-in state: the panel shows the meetings exactly when the tray
// counts down to them and the alerts have them to come for. The feed runs its real cycle against the fake
// services, over the desktop's keyring (tests/support/prompt-secrets, on this test's own D-Bus session
// bus), from signed in with a meeting ten minutes away. The tray is Qt's icon docked in the session's
// tray host, as the clock draws it by itself: nothing here asks it to draw.
class gui_PanelSignInStates : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Each case starts as a launch does: nothing declined yet.
    void init() { KeychainPrompts::askAgain(); }
    void panelTrayAndAlertsAgree_data();
    void panelTrayAndAlertsAgree();

private:
    // The test seeds and reads the service from its own thread, the GUI thread, on purpose.
    const Keychain::GuiThreadAllowance m_directCalls;
    // A bus on which only the stand-ins answer, so a call a case leaves behind cannot start the desktop's
    // keyring in the name the next case's stand-in takes.
    test::SessionBusDaemon m_bus;
};

void gui_PanelSignInStates::initTestCase()
{
    const test::SessionBusDaemon::Started started = m_bus.start(test::SessionBusDaemon::Services::none);
    if (started == test::SessionBusDaemon::Started::notInstalled) QSKIP("dbus-daemon is not installed");
    QVERIFY2(started == test::SessionBusDaemon::Started::running, "the bus daemon named no address");
}

void gui_PanelSignInStates::panelTrayAndAlertsAgree_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<SignIn>("reached");
    QTest::addColumn<bool>("meetings");
    QTest::addRow("signed in") << Step::nothing << SignIn::signedIn(QStringLiteral("ada@example.com"))
                               << true;
    QTest::addRow("disconnected here") << Step::disconnect << SignIn::unknown() << false;
    // What was read stays until the next cycle has traded the keyring again.
    QTest::addRow("the session ended by the server") << Step::sessionEnded << SignIn::unknown() << true;
    QTest::addRow("the session ended, the next trade refused")
        << Step::sessionEndedThenRefused << SignIn::refused(QStringLiteral("revoked")) << false;
    QTest::addRow("the keyring's trade refused")
        << Step::tradeRefused << SignIn::refused(QStringLiteral("revoked")) << false;
    QTest::addRow("no keyring any more") << Step::keyringGone << SignIn::noKeyring() << false;
    // What was last read is shown, and said to be so.
    QTest::addRow("offline") << Step::tradeFailsOffline << SignIn::offline(QStringLiteral("account hub 500"))
                             << true;
    QTest::addRow("the keyring locked, its unlock dismissed")
        << Step::keyringLockedDismissed << SignIn::keyringLocked() << false;
    QTest::addRow("the keyring's prompt open")
        << Step::promptOpenWhileOffline << SignIn::keyringWaiting() << false;
}

void gui_PanelSignInStates::panelTrayAndAlertsAgree()
{
    QFETCH(Step, step);
    QFETCH(SignIn, reached);
    QFETCH(bool, meetings);
    const bool trades = step == Step::tradeRefused || step == Step::keyringGone ||
                        step == Step::tradeFailsOffline || step == Step::promptOpenWhileOffline;

    test::FeedWorld world;
    world.prefsAnswer(QJsonObject{});
    const QDateTime start = world.now.addSecs(10 * 60);
    world.eventsAnswer(
        QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("m1")},
                               {QStringLiteral("title"), meetingTitle},
                               {QStringLiteral("start"), start.toString(Qt::ISODate)},
                               {QStringLiteral("end"), start.addSecs(30 * 60).toString(Qt::ISODate)}}});
    test::PromptingKeyring keyring(QStringLiteral(TESSEL_PROMPT_SECRETS),
                                   {QStringLiteral("--keyring"), QStringLiteral("unlocked")});
    QVERIFY(keyring.startAsTheKeychain());
    // What the last run kept: the tray's web session and the shared keyring.
    const double exp = trades ? world.nowSeconds() + tradeSoonSeconds : 0;
    QVERIFY(
        Keychain::add(keptSession, test::jsonText({{QStringLiteral("t"), QStringLiteral("sess-kept")},
                                                   {QStringLiteral("e"), QStringLiteral("ada@example.com")},
                                                   {QStringLiteral("x"), exp}}))
            .ok());
    QVERIFY(Keychain::add(keptKeyring, "kes_keyring-kept").ok());

    const std::unique_ptr<AppState> state = AppState::makeForTesting();
    PanelView view(world.feed, *state, [] {});
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
    QSystemTrayIcon tray;
    MenuBarClock clock(world.feed);
    clock.attach(&tray);
    tray.show();
    // The tray host's slot is square: the face has no room for the meeting, which its tool tip names.
    QVERIFY2(clock.lastKey().endsWith(QLatin1String("|square")), qPrintable(clock.lastKey()));
    const auto trayCountsDown = [&tray] { return tray.toolTip().contains(meetingTitle); };
    QVERIFY(!trayCountsDown());
    QSignalSpy cycles(&world.feed, &CalendarFeed::cycleFinished);
    world.feed.start();
    QVERIFY(cycles.wait(tessel::test::mustComeMs));
    QCOMPARE(world.feed.signIn(), SignIn::signedIn(QStringLiteral("ada@example.com")));
    // The meeting read at launch is counted down to at once, not from the next minute on.
    QVERIFY2(trayCountsDown(), qPrintable(tray.toolTip()));
    // The keychain work the cycle left behind it (the handled-alert pull's reads) is done before anything
    // changes in the keyring: a read whose look at the keyring came before a lock would meet the prompt in
    // the keychain library, not the feed's.
    QVERIFY(world.handledPulled());
    QVERIFY(test::waitUntilKeychainIdle(tessel::test::mustComeMs));

    if (trades) world.now = world.now.addSecs(laterSeconds);
    switch (step) {
    case Step::nothing:
        break;
    case Step::disconnect:
        world.feed.signOutHere();
        break;
    case Step::sessionEnded:
        world.prefsAnswer(QJsonObject{}, 401);
        QVERIFY(world.cycle());
        break;
    case Step::sessionEndedThenRefused:
        world.prefsAnswer(QJsonObject{}, 401);
        QVERIFY(world.cycle());
        QVERIFY(trayCountsDown());
        world.hub.on("POST", test::handoffPath, test::FakeReply::json(R"({"reason":"revoked"})", 401));
        QVERIFY(world.cycle());
        break;
    case Step::tradeRefused:
        world.hub.on("POST", test::handoffPath, test::FakeReply::json(R"({"reason":"revoked"})", 401));
        QVERIFY(world.cycle());
        break;
    case Step::keyringGone:
        QCOMPARE(Keychain::remove(keptKeyring), Keychain::success);
        QVERIFY(world.cycle());
        break;
    case Step::tradeFailsOffline:
        world.hub.on("POST", test::handoffPath, test::FakeReply::json("{}", 500));
        QVERIFY(world.cycle());
        break;
    case Step::keyringLockedDismissed:
        QVERIFY(keyring.lock());
        cycles.clear();
        world.feed.refresh();
        QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
        keyring.send("dismiss");
        QVERIFY(cycles.wait(tessel::test::mustComeMs));
        break;
    case Step::promptOpenWhileOffline:
        // Offline with what was last read; then another reader meets the locked keyring and its prompt
        // stays open.
        world.hub.on("POST", test::handoffPath, test::FakeReply::json("{}", 500));
        QVERIFY(world.cycle());
        QCOMPARE(world.feed.signIn(), SignIn::offline(QStringLiteral("account hub 500")));
        QVERIFY(test::waitUntilKeychainIdle(tessel::test::mustComeMs));
        QVERIFY(keyring.lock());
        Keychain::runOnWorker([] { (void)Keychain::read(keptKeyring); });
        QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
        QTRY_COMPARE(world.feed.signIn(), reached);
        break;
    }
    QCOMPARE(world.feed.signIn(), reached);

    // The panel, the tray's face and what the alerts read, as they stand now.
    const bool panelShows = view.section(QStringLiteral("NextRow")) != nullptr;
    const bool alertsHave = world.feed.rawEventsJSON() != QLatin1String("[]");
    QCOMPARE(panelShows, meetings);
    QVERIFY2(trayCountsDown() == meetings, qPrintable(tray.toolTip()));
    QCOMPARE(alertsHave, meetings);
    // Whenever there are no meetings, the panel says why; offline, above the meetings it shows.
    QCOMPARE(view.section(QStringLiteral("AccountBlock")) != nullptr, !reached.signedIn());

    if (step == Step::promptOpenWhileOffline) {
        keyring.send("approve");
        QVERIFY(test::waitUntilKeychainIdle(tessel::test::mustComeMs));
    }
}

QTEST_MAIN(gui_PanelSignInStates)
#include "gui_PanelSignInStates.moc"
