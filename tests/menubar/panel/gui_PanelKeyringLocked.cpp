#include "calendar/alerts/HandledSync.h"
#include "menubar/clock/MeetingPill.h"
#include "menubar/feed/FeedTestWorld.h"
#include "menubar/feed/SessionVault.h"
#include "menubar/kit/AccountLine.h"
#include "menubar/kit/GoldButton.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/panel/PanelView.h"
#include "menubar/presence/AppState.h"
#include "menubar/settings/SignInCard.h"
#include "platform/Keychain.h"
#include "platform/KeychainPrompts.h"
#include "support/PanelTestKit.h"
#include "support/PromptingKeyring.h"
#include "support/SessionBusDaemon.h"
#include "support/SlowKeychain.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using namespace tessel;
using namespace tessel::menubar;

namespace {
const KeychainItem keptSession{QString::fromLatin1(SessionVault::service),
                               QString::fromLatin1(SessionVault::account), std::nullopt};
const KeychainItem keptKeyring{QStringLiteral("app.kestrano.keyring"), QStringLiteral("keyring"),
                               QStringLiteral("KESTRANO01.app.kestrano.keyring")};

const QString waitingText = QStringLiteral("Waiting for your keyring to be unlocked");
const QString keptText = QStringLiteral("Your Kestrano sign-in is kept in the locked keyring");
const QString notSavedText =
    QStringLiteral("Your Kestrano sign-in was not saved because the keyring stayed locked");
const QString disconnectWaitsText =
    QStringLiteral("Disconnecting this computer waits for your keyring to be unlocked");

QString accountText(const PanelView &view)
{
    const auto *line = view.findChild<KitLabel *>(QStringLiteral("accountText"));
    return line ? line->text() : QString();
}

// Stores what the last run kept: the tray's web session and the shared keyring.
bool keptSignInStored()
{
    return Keychain::add(keptSession, R"({"t":"sess-kept","e":"ada@example.com","x":0})").ok() &&
           Keychain::add(keptKeyring, "kes_keyring-kept").ok();
}

// Starts the stand-in with what the last run kept, locked.
bool lockedWithTheKeptSignIn(test::PromptingKeyring &keyring)
{
    return keyring.startAsTheKeychain() && keptSignInStored() && keyring.lock();
}

// The window's account token, asked for as the calendar window asks; nothing when it gave none.
std::optional<QString> windowAccountToken()
{
    bool answered = false;
    std::optional<QString> token;
    calendar::HandledSync::accountToken([&](std::optional<QString> got) {
        token = std::move(got);
        answered = true;
    });
    if (!QTest::qWaitFor([&] { return answered; }, tessel::test::mustComeMs))
        return QStringLiteral("no answer");
    return token;
}
} // namespace

// The tray panel over a desktop keyring that is locked when the program starts, holding the sign-in of
// the last run (tests/support/prompt-secrets, in this test's D-Bus session, is the keyring; the test
// answers its prompt). The person dismisses the keyring's prompt: the panel says where the sign-in is and
// offers to unlock it, no further prompt comes however often the feed and the window read, and nothing
// stored goes; "Unlock Keyring" asks once more and, approved, signs in with what was kept.
class gui_PanelKeyringLocked : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Each case starts as a launch does: nothing declined yet.
    void init() { KeychainPrompts::askAgain(); }
    void dismissedUnlockWaitsForThePerson();
    void promptOpenAtLaunchIsWaitedFor();
    void signInNotSavedOffersToSignInAgain_data();
    void signInNotSavedOffersToSignInAgain();
    void lockedMidRunLeavesNoMeetingAnywhere();
    void disconnectHoldsWhileTheKeyringStaysLocked_data();
    void disconnectHoldsWhileTheKeyringStaysLocked();
    void disconnectWaitsForTheKeyringAndIsNotUndone_data();
    void disconnectWaitsForTheKeyringAndIsNotUndone();

private:
    // The test seeds and reads the service from its own thread, the GUI thread, on purpose.
    const Keychain::GuiThreadAllowance m_directCalls;
    // A bus on which only the stand-ins answer: a keychain call a case leaves behind, meeting no service
    // once its stand-in has gone, fails, rather than having the bus start the desktop's own keyring in
    // the name the next case's stand-in takes.
    test::SessionBusDaemon m_bus;
};

void gui_PanelKeyringLocked::initTestCase()
{
    const test::SessionBusDaemon::Started started = m_bus.start(test::SessionBusDaemon::Services::none);
    if (started == test::SessionBusDaemon::Started::notInstalled) QSKIP("dbus-daemon is not installed");
    QVERIFY2(started == test::SessionBusDaemon::Started::running, "the bus daemon named no address");
}

void gui_PanelKeyringLocked::dismissedUnlockWaitsForThePerson()
{
    test::FeedWorld world;
    test::serveFeedAccount(world.web);
    test::PromptingKeyring keyring(QStringLiteral(TESSEL_PROMPT_SECRETS),
                                   {QStringLiteral("--keyring"), QStringLiteral("unlocked")});
    QVERIFY(keyring.startAsTheKeychain());
    // What the last run kept: the tray's web session, the shared keyring, the window's account token.
    QVERIFY(keptSignInStored());
    const QString tokenAccount = QString::fromLatin1(calendar::HandledSync::accountTokenAccount);
    calendar::HandledSync::KC::write(tokenAccount, QStringLiteral("account-token-kept"));
    QCOMPARE(calendar::HandledSync::KC::read(tokenAccount), QStringLiteral("account-token-kept"));
    QVERIFY(keyring.lock());

    const std::unique_ptr<AppState> state = AppState::makeForTesting();
    int closed = 0;
    PanelView view(world.feed, *state, [&closed] { ++closed; });
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));

    // The launch reads the kept session: the keyring asks for its password, and the panel says so.
    QSignalSpy cycles(&world.feed, &CalendarFeed::cycleFinished);
    world.feed.start();
    QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
    QTRY_COMPARE(world.feed.signIn(), SignIn::keyringWaiting());
    QTRY_COMPARE(accountText(view), QStringLiteral("Waiting for your keyring to be unlocked"));

    keyring.send("dismiss");
    QVERIFY(cycles.wait(tessel::test::mustComeMs));
    QCOMPARE(world.feed.signIn(), SignIn::keyringLocked());
    QTRY_COMPARE(accountText(view), QStringLiteral("Your Kestrano sign-in is kept in the locked keyring"));
    auto *unlock = view.findChild<GoldButton *>(QStringLiteral("unlockButton"));
    QVERIFY(unlock);
    QVERIFY(unlock->isVisible());
    QVERIFY(!view.findChild<GoldButton *>(QStringLiteral("signInButton")));

    // Later cycles and the window's readers meet the locked keyring and ask nothing; each would have put
    // a prompt of its own on screen and waited on it.
    QVERIFY(world.cycle());
    QVERIFY(world.cycle());
    QCOMPARE(world.feed.signIn(), SignIn::keyringLocked());
    QVERIFY(!windowAccountToken());
    QCOMPARE(keyring.count(QStringLiteral("prompt ")), 1);
    QVERIFY(world.web.requestsTo(test::prefsPath).isEmpty());

    // The person asks: one more prompt, and once approved the kept session signs in.
    test::click(unlock);
    QCOMPARE(closed, 1);
    QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
    QTRY_COMPARE(accountText(view), QStringLiteral("Waiting for your keyring to be unlocked"));
    keyring.send("approve");
    QTRY_COMPARE(world.feed.signIn(), SignIn::signedIn(QStringLiteral("ada@example.com")));
    bool keptSessionUsed = false;
    for (const auto &request : world.web.requestsTo(test::prefsPath))
        keptSessionUsed = keptSessionUsed || request.headers.value("authorization") == "Bearer sess-kept";
    QVERIFY(keptSessionUsed);
    QCOMPARE(calendar::HandledSync::KC::read(tokenAccount), QStringLiteral("account-token-kept"));
    QCOMPARE(Keychain::read(keptKeyring).data, QByteArray("kes_keyring-kept"));
    QCOMPARE(keyring.count(QStringLiteral("prompt ")), 2);
}

// Another reader opened the keyring's prompt earlier in the launch, before the feed started: the panel
// says that it waits for the keyring for as long as the prompt is open, not that it is connecting.
void gui_PanelKeyringLocked::promptOpenAtLaunchIsWaitedFor()
{
    test::FeedWorld world;
    test::serveFeedAccount(world.web);
    test::PromptingKeyring keyring(QStringLiteral(TESSEL_PROMPT_SECRETS),
                                   {QStringLiteral("--keyring"), QStringLiteral("unlocked")});
    QVERIFY(lockedWithTheKeptSignIn(keyring));

    // The reader runs on the keychain's worker, as the program's readers do, and waits for the person.
    QSignalSpy published(&KeychainPrompts::shared(), &KeychainPrompts::openChanged);
    Keychain::runOnWorker([] { (void)Keychain::read(keptKeyring); });
    QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
    QTRY_COMPARE(published.count(), 1);
    QVERIFY(KeychainPrompts::open());

    const std::unique_ptr<AppState> state = AppState::makeForTesting();
    PanelView view(world.feed, *state, [] {});
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
    world.feed.start();
    QTRY_COMPARE(accountText(view), waitingText);
    QCOMPARE(world.feed.signIn(), SignIn::keyringWaiting());

    // Unlocked: the feed's own read, which waited behind the prompt, signs in with what was kept.
    keyring.send("approve");
    QTRY_COMPARE(world.feed.signIn(), SignIn::signedIn(QStringLiteral("ada@example.com")));
    QCOMPARE(keyring.count(QStringLiteral("prompt ")), 1);
}

void gui_PanelKeyringLocked::signInNotSavedOffersToSignInAgain_data()
{
    QTest::addColumn<QString>("keyringAtStart");
    // While the prompt is open: the feed's state, the panel's line and the card's title.
    QTest::addColumn<SignIn>("waiting");
    QTest::addColumn<QString>("waitingLine");
    QTest::addColumn<QString>("waitingTitle");
    // Once it was dismissed: the feed's state, the panel's line, and what the card asks of the next time.
    QTest::addColumn<SignIn>("dismissed");
    QTest::addColumn<QString>("dismissedLine");
    QTest::addColumn<QString>("nextTime");
    // The keyring's prompt asks for the password of a new keyring: it is said so, never that a keyring
    // is locked.
    QTest::addRow("no keyring yet: its creation cancelled")
        << "none" << SignIn::keyringCreating()
        << QStringLiteral("Waiting for a password for your new keyring")
        << QStringLiteral("Waiting for your new keyring") << SignIn::keyringNotCreated()
        << QStringLiteral("Your Kestrano sign-in was not saved because no keyring was created")
        << QStringLiteral("choose a password for the new keyring");
    // The keyring is there, locked, keeping nothing of this program's.
    QTest::addRow("a locked keyring holding nothing: its unlock dismissed")
        << "locked" << SignIn::keyringWaiting() << waitingText << QStringLiteral("Waiting for your keyring")
        << SignIn::notSaved() << notSavedText << QStringLiteral("unlock the keyring");
}

// A first sign-in whose save the keyring refused (the person cancelled its prompt): nothing was kept, so
// the panel and the settings say that the sign-in was not saved and offer "Continue with Kestrano" again,
// never that it is kept in the locked keyring; the next sign-in, approved, is kept and signs in. Each says
// what the prompt asked: to unlock the keyring, or a password for a new one.
void gui_PanelKeyringLocked::signInNotSavedOffersToSignInAgain()
{
    QFETCH(QString, keyringAtStart);
    QFETCH(SignIn, waiting);
    QFETCH(QString, waitingLine);
    QFETCH(QString, waitingTitle);
    QFETCH(SignIn, dismissed);
    QFETCH(QString, dismissedLine);
    QFETCH(QString, nextTime);
    test::FeedWorld world;
    world.goodTrade();
    test::serveFeedAccount(world.web);
    test::PromptingKeyring keyring(QStringLiteral(TESSEL_PROMPT_SECRETS),
                                   {QStringLiteral("--keyring"), keyringAtStart});
    QVERIFY(keyring.startAsTheKeychain());
    test::signInStoredByTheKit(world.feed);

    const std::unique_ptr<AppState> state = AppState::makeForTesting();
    PanelView view(world.feed, *state, [] {});
    SignInCard card(world.feed);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
    QSignalSpy cycles(&world.feed, &CalendarFeed::cycleFinished);
    world.feed.start();
    QVERIFY(cycles.wait(tessel::test::mustComeMs));
    QCOMPARE(world.feed.signIn(), SignIn::noKeyring());

    test::click(view.findChild<GoldButton *>(QStringLiteral("signInButton")));
    QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
    QTRY_COMPARE(world.feed.signIn(), waiting);
    QTRY_COMPARE(accountText(view), waitingLine);
    // The prompt asks so that the sign-in can be saved: nothing is kept yet.
    QCOMPARE(card.titleText(), waitingTitle);
    QVERIFY2(!card.bodyText().contains(QStringLiteral("kept")), qPrintable(card.bodyText()));
    keyring.send("dismiss");
    QTRY_COMPARE(world.feed.signIn(), dismissed);

    QTRY_COMPARE(accountText(view), dismissedLine);
    auto *again = view.findChild<GoldButton *>(QStringLiteral("signInButton"));
    QVERIFY(again);
    QVERIFY(again->isVisible());
    QCOMPARE(again->text(), QStringLiteral("Continue with Kestrano"));
    QVERIFY(!view.findChild<GoldButton *>(QStringLiteral("unlockButton")));
    QCOMPARE(card.titleText(), QStringLiteral("Your sign-in was not saved"));
    QVERIFY2(!card.bodyText().contains(QStringLiteral("kept in")) &&
                 !card.bodyText().contains(QStringLiteral("Nothing was removed")),
             qPrintable(card.bodyText()));
    QVERIFY2(card.bodyText().contains(nextTime), qPrintable(card.bodyText()));
    QCOMPARE(card.filledButton()->text(), QStringLiteral("Continue with Kestrano"));
    // It stays so: later cycles find nothing kept and ask nothing.
    QVERIFY(world.cycle());
    QCOMPARE(world.feed.signIn(), dismissed);
    QCOMPARE(keyring.count(QStringLiteral("prompt ")), 1);

    // Signing in asks for the keyring again, as the first time; approved, the sign-in is kept and read back.
    test::click(again);
    QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
    QTRY_COMPARE(accountText(view), waitingLine);
    keyring.send("approve");
    QTRY_COMPARE(world.feed.signIn(), SignIn::signedIn(QStringLiteral("a@b.example")));
    QCOMPARE(Keychain::read(keptKeyring).data, QByteArray(test::FeedWorld::keyringToken));
    QCOMPARE(card.titleText(), QString());
    QCOMPARE(keyring.count(QStringLiteral("prompt ")), 2);
}

// The keyring locks while the program runs and the person dismisses its prompt: the panel shows the
// sign-in kept in the locked keyring with no meetings, and the tray (its countdown, the alerts) reads the
// same: the meetings read before are not counted down to while the calendar cannot be read.
void gui_PanelKeyringLocked::lockedMidRunLeavesNoMeetingAnywhere()
{
    test::FeedWorld world;
    world.prefsAnswer(QJsonObject{});
    const QDateTime start = world.now.addSecs(10 * 60);
    world.eventsAnswer(
        QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("m1")},
                               {QStringLiteral("title"), QStringLiteral("Design review")},
                               {QStringLiteral("start"), start.toString(Qt::ISODate)},
                               {QStringLiteral("end"), start.addSecs(30 * 60).toString(Qt::ISODate)}}});
    test::PromptingKeyring keyring(QStringLiteral(TESSEL_PROMPT_SECRETS),
                                   {QStringLiteral("--keyring"), QStringLiteral("unlocked")});
    QVERIFY(keyring.startAsTheKeychain());
    QVERIFY(keptSignInStored());

    const std::unique_ptr<AppState> state = AppState::makeForTesting();
    PanelView view(world.feed, *state, [] {});
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
    QVERIFY(world.cycle());
    QCOMPARE(world.feed.signIn(), SignIn::signedIn(QStringLiteral("ada@example.com")));
    QVERIFY(MeetingPill::due(world.feed.events(), world.now));
    QTRY_VERIFY(view.section(QStringLiteral("NextRow")));
    // The keychain work the cycle left behind it (the handled-alert pull's reads) is done before the
    // keyring locks: a job whose look at the keyring came before the lock would meet the prompt in the
    // keychain library, not the feed's.
    QVERIFY(world.handledPulled());
    QVERIFY(test::waitUntilKeychainIdle(tessel::test::mustComeMs));

    QVERIFY(keyring.lock());
    QSignalSpy cycles(&world.feed, &CalendarFeed::cycleFinished);
    world.feed.refresh();
    QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
    keyring.send("dismiss");
    QVERIFY(cycles.wait(tessel::test::mustComeMs));
    QCOMPARE(world.feed.signIn(), SignIn::keyringLocked());
    QTRY_COMPARE(accountText(view), keptText);
    QVERIFY(!view.section(QStringLiteral("NextRow")));
    QVERIFY(!MeetingPill::due(world.feed.events(), world.now));
    QCOMPARE(world.feed.rawEventsJSON(), QStringLiteral("[]"));

    // Two cycles later, still one state: nothing read, nothing counted down to, nothing asked.
    QVERIFY(world.cycle());
    QVERIFY(world.cycle());
    QCOMPARE(world.feed.signIn(), SignIn::keyringLocked());
    QVERIFY(!MeetingPill::due(world.feed.events(), world.now));
    QCOMPARE(keyring.count(QStringLiteral("prompt ")), 1);
}

void gui_PanelKeyringLocked::disconnectHoldsWhileTheKeyringStaysLocked_data()
{
    QTest::addColumn<bool>("dismissedBefore");
    // Another program's reader met the locked keyring first; the person dismissed its prompt.
    QTest::addRow("an unlock dismissed before Disconnect") << true;
    // Disconnect's own removal asks for the keyring; the person dismisses that.
    QTest::addRow("the unlock Disconnect asks for dismissed") << false;
}

// Signed in, the keyring locks, and the person presses Disconnect while its unlock stands dismissed: the
// session kept in the keyring cannot be removed yet, but it is signed out all the same, and the Disconnect
// is said to wait for the keyring. No later read takes it back in, and once the keyring opens it goes; the
// person stays signed out (no shared keyring here to connect again with) and the kept session is never
// used again.
void gui_PanelKeyringLocked::disconnectHoldsWhileTheKeyringStaysLocked()
{
    QFETCH(bool, dismissedBefore);
    test::FeedWorld world;
    test::serveFeedAccount(world.web);
    test::PromptingKeyring keyring(QStringLiteral(TESSEL_PROMPT_SECRETS),
                                   {QStringLiteral("--keyring"), QStringLiteral("unlocked")});
    QVERIFY(keyring.startAsTheKeychain());
    QVERIFY(Keychain::add(keptSession, R"({"t":"sess-kept","e":"ada@example.com","x":0})").ok());
    const QString tokenAccount = QString::fromLatin1(calendar::HandledSync::accountTokenAccount);
    calendar::HandledSync::KC::write(tokenAccount, QStringLiteral("account-token-kept"));
    QVERIFY(world.cycle());
    QCOMPARE(world.feed.signIn(), SignIn::signedIn(QStringLiteral("ada@example.com")));
    // The keychain work the cycle left behind it is done before the keyring locks.
    QVERIFY(world.handledPulled());
    QVERIFY(test::waitUntilKeychainIdle(tessel::test::mustComeMs));
    QVERIFY(keyring.lock());

    // Another program's reader, on the keychain's worker as the program's readers are.
    const auto otherReader = [tokenAccount] {
        Keychain::runOnWorker([tokenAccount] { (void)calendar::HandledSync::KC::read(tokenAccount); });
    };
    if (dismissedBefore) {
        otherReader();
        QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
        keyring.send("dismiss");
        QVERIFY(test::waitUntilKeychainIdle(tessel::test::mustComeMs));
        QTRY_VERIFY(KeychainPrompts::declined());
        // The feed has not looked since: Disconnect is still on offer.
        QCOMPARE(world.feed.signIn(), SignIn::signedIn(QStringLiteral("ada@example.com")));
    }
    const qsizetype pullsBefore = world.web.requestsTo(test::prefsPath).size();
    world.feed.signOutHere();
    if (!dismissedBefore) {
        QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
        keyring.send("dismiss");
    }
    QVERIFY(test::waitUntilKeychainIdle(tessel::test::mustComeMs));
    const qsizetype prompts = keyring.count(QStringLiteral("prompt "));

    // While the keyring stays locked, the feed reads no sign-in kept in it: the Disconnect waits for it.
    QVERIFY(world.cycle());
    QCOMPARE(world.feed.signIn(), SignIn::disconnectWaiting());
    QVERIFY(world.cycle());
    QCOMPARE(world.feed.signIn(), SignIn::disconnectWaiting());
    QCOMPARE(keyring.count(QStringLiteral("prompt ")), prompts);

    // The person unlocks the keyring for another program.
    KeychainPrompts::askAgain();
    otherReader();
    QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
    keyring.send("approve");
    QVERIFY(test::waitUntilKeychainIdle(tessel::test::mustComeMs));

    QVERIFY(world.cycle());
    QCOMPARE(world.feed.signIn(), SignIn::noKeyring());
    QCOMPARE(Keychain::read(keptSession).status, Keychain::itemNotFound);
    QVERIFY(world.cycle());
    QCOMPARE(world.feed.signIn(), SignIn::noKeyring());
    const QList<test::RecordedRequest> pulls = world.web.requestsTo(test::prefsPath);
    QCOMPARE(pulls.size(), pullsBefore);
    // What the window keeps was not touched.
    QCOMPARE(calendar::HandledSync::KC::read(tokenAccount), QStringLiteral("account-token-kept"));
}

void gui_PanelKeyringLocked::disconnectWaitsForTheKeyringAndIsNotUndone_data()
{
    // The person's answer to the unlock that the Disconnect's own removal asks for.
    QTest::addColumn<QByteArray>("answer");
    QTest::addRow("the Disconnect's unlock dismissed") << QByteArray("dismiss");
    QTest::addRow("the Disconnect's unlock approved") << QByteArray("approve");
}

// Signed in with the session and the shared keyring kept in the desktop's keyring, which then locks; the
// person presses Disconnect. Approved, the keyring lets the session go and the person is disconnected:
// nothing trades the shared keyring for a new session in its wake. Dismissed, the panel and the settings
// say that the Disconnect waits for the keyring (never that the sign-in is kept there to be unlocked),
// later cycles keep it so and ask nothing, and their button finishes the Disconnect: asked from the
// keyboard (Return and Space, on the panel's button and the settings' one), each press puts the keyring's
// prompt up again; dismissed, the Disconnect still waits; approved, the session goes and nothing signs in
// again.
void gui_PanelKeyringLocked::disconnectWaitsForTheKeyringAndIsNotUndone()
{
    QFETCH(QByteArray, answer);
    test::FeedWorld world;
    test::serveFeedAccount(world.web);
    // A trade, were one made, would sign in again at once.
    world.goodTrade();
    test::PromptingKeyring keyring(QStringLiteral(TESSEL_PROMPT_SECRETS),
                                   {QStringLiteral("--keyring"), QStringLiteral("unlocked")});
    QVERIFY(keyring.startAsTheKeychain());
    QVERIFY(keptSignInStored());

    const std::unique_ptr<AppState> state = AppState::makeForTesting();
    int closed = 0;
    PanelView view(world.feed, *state, [&closed] { ++closed; });
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
    // The settings' card, in a page of its own that shows it while it has something to say.
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    auto *settingsCard = new SignInCard(world.feed, &page);
    column->addWidget(settingsCard);
    SignInCard &card = *settingsCard;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page, tessel::test::mustComeMs));
    // Started as the program starts it, following the keyring's prompts; its two-minute refresh stays
    // still, so that every cycle here is one the test runs.
    QSignalSpy cycles(&world.feed, &CalendarFeed::cycleFinished);
    world.feed.start();
    for (QTimer *timer : world.feed.findChildren<QTimer *>())
        timer->stop();
    QVERIFY(cycles.wait(tessel::test::mustComeMs));
    QCOMPARE(world.feed.signIn(), SignIn::signedIn(QStringLiteral("ada@example.com")));
    // The keychain work the cycle left behind it is done before the keyring locks.
    QVERIFY(world.handledPulled());
    QVERIFY(test::waitUntilKeychainIdle(tessel::test::mustComeMs));
    QVERIFY(keyring.lock());

    // Nothing traded, nothing read, no session kept, the shared keyring untouched, nothing under way.
    const qsizetype pulls = world.web.requestsTo(test::prefsPath).size();
    const auto disconnected = [&] {
        QVERIFY(test::waitUntilKeychainIdle(tessel::test::mustComeMs));
        QCOMPARE(world.feed.signIn(), SignIn::unknown());
        QVERIFY(!world.feed.inflight());
        QVERIFY(world.hub.requestsTo(test::handoffPath).isEmpty());
        QCOMPARE(world.web.requestsTo(test::prefsPath).size(), pulls);
        QCOMPARE(Keychain::read(keptSession).status, Keychain::itemNotFound);
        QCOMPARE(Keychain::read(keptKeyring).data, QByteArray("kes_keyring-kept"));
        QVERIFY(world.feed.events().isEmpty());
    };

    world.feed.signOutHere();
    QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
    QTRY_COMPARE(accountText(view), waitingText);
    keyring.send(answer);
    if (answer == "approve") {
        QTRY_COMPARE(world.feed.signIn(), SignIn::unknown());
        disconnected();
        return;
    }

    QTRY_COMPARE(world.feed.signIn(), SignIn::disconnectWaiting());
    const auto saysItWaits = [&] {
        QTRY_COMPARE(accountText(view), disconnectWaitsText);
        QVERIFY(!view.findChild<GoldButton *>(QStringLiteral("unlockButton")));
        auto *finish = view.findChild<GoldButton *>(QStringLiteral("finishDisconnectButton"));
        QVERIFY(finish);
        QVERIFY(finish->isVisible());
        QCOMPARE(finish->text(), QStringLiteral("Finish Disconnecting"));
        QCOMPARE(card.titleText(), QStringLiteral("Disconnecting waits for your keyring"));
        QVERIFY2(card.bodyText().contains(QStringLiteral("finish disconnecting")),
                 qPrintable(card.bodyText()));
        QVERIFY2(!card.bodyText().contains(QStringLiteral("Nothing was removed")),
                 qPrintable(card.bodyText()));
        QCOMPARE(card.filledButton()->text(), QStringLiteral("Finish Disconnecting"));
        QVERIFY(card.filledButton()->isVisible());
        QVERIFY(!card.plainButton()->isVisible());
    };
    saysItWaits();
    if (QTest::currentTestFailed()) return;
    // Later cycles find it so, and ask, trade and read nothing.
    QVERIFY(world.cycle());
    QVERIFY(world.cycle());
    QCOMPARE(world.feed.signIn(), SignIn::disconnectWaiting());
    QCOMPARE(keyring.count(QStringLiteral("prompt ")), 1);
    QVERIFY(world.hub.requestsTo(test::handoffPath).isEmpty());
    QCOMPARE(world.web.requestsTo(test::prefsPath).size(), pulls);
    saysItWaits();
    if (QTest::currentTestFailed()) return;

    // Each press asks the keyring again: the first three dismissed, the last approved.
    struct Press
    {
        bool panel;
        Qt::Key key;
    };
    const QList<Press> presses{
        {true, Qt::Key_Return}, {true, Qt::Key_Space}, {false, Qt::Key_Return}, {false, Qt::Key_Space}};
    for (qsizetype i = 0; i < presses.size(); ++i) {
        const Press press = presses.at(i);
        QWidget *button = press.panel ? view.findChild<GoldButton *>(QStringLiteral("finishDisconnectButton"))
                                      : static_cast<QWidget *>(card.filledButton());
        QVERIFY(button);
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, press.key);
        // The panel steps out of the prompt's way.
        QCOMPARE(closed, press.panel ? int(i) + 1 : 2);
        QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
        QTRY_COMPARE(accountText(view), waitingText);
        const bool last = i == presses.size() - 1;
        keyring.send(last ? "approve" : "dismiss");
        if (last) {
            QTRY_COMPARE(world.feed.signIn(), SignIn::unknown());
            disconnected();
        } else {
            QTRY_COMPARE(world.feed.signIn(), SignIn::disconnectWaiting());
            saysItWaits();
        }
        if (QTest::currentTestFailed()) return;
    }
    QCOMPARE(keyring.count(QStringLiteral("prompt ")), 1 + presses.size());
}

QTEST_MAIN(gui_PanelKeyringLocked)
#include "gui_PanelKeyringLocked.moc"
