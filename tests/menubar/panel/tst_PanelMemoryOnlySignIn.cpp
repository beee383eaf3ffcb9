#include "menubar/feed/FeedTestWorld.h"
#include "menubar/kit/AccountLine.h"
#include "menubar/kit/GoldButton.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/panel/PanelView.h"
#include "menubar/presence/AppState.h"
#include "menubar/settings/SignInCard.h"
#include "platform/Keychain.h"
#include "support/SessionBusDaemon.h"

#include <QTest>

#include <memory>

using namespace tessel;
using namespace tessel::menubar;

// A desktop with no secret service at all (a session bus of the test's own, on which no service can be
// started): the keychain keeps the sign-in in memory, and the panel and the settings' sign-in card say,
// before the person signs in, that it will last only until the program quits.
class tst_PanelMemoryOnlySignIn : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void signInSaysItEndsWithTheProgram();

private:
    test::SessionBusDaemon m_bus;
};

void tst_PanelMemoryOnlySignIn::initTestCase()
{
    const test::SessionBusDaemon::Started started = m_bus.start(test::SessionBusDaemon::Services::none);
    if (started == test::SessionBusDaemon::Started::notInstalled) QSKIP("dbus-daemon is not installed");
    QVERIFY2(started == test::SessionBusDaemon::Started::running, "the bus daemon named no address");
}

void tst_PanelMemoryOnlySignIn::signInSaysItEndsWithTheProgram()
{
    test::FeedWorld world;
    // The store the program picks for itself, not the test world's.
    Keychain::setBackend(nullptr);
    QVERIFY(!Keychain::memoryOnly());
    const std::unique_ptr<AppState> state = AppState::makeForTesting();
    PanelView view(world.feed, *state, [] {});
    SignInCard card(world.feed);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
    QVERIFY(!view.findChild<KitLabel *>(QStringLiteral("memoryOnlyText")));

    QVERIFY(world.cycle());
    QCOMPARE(Keychain::backendName(), QStringLiteral("memory"));
    QVERIFY(Keychain::memoryOnly());
    QCOMPARE(world.feed.signIn(), SignIn::noKeyring());
    const QString sentence = QString::fromLatin1(AccountLine::memoryOnlyText);
    QTRY_VERIFY(view.findChild<KitLabel *>(QStringLiteral("memoryOnlyText")));
    auto *said = view.findChild<KitLabel *>(QStringLiteral("memoryOnlyText"));
    QCOMPARE(said->text(), sentence);
    QVERIFY(said->isVisible());
    // Beside the way to sign in, not instead of it.
    QVERIFY(view.findChild<GoldButton *>(QStringLiteral("signInButton")));
    QVERIFY2(card.bodyText().endsWith(sentence), qPrintable(card.bodyText()));
}

QTEST_MAIN(tst_PanelMemoryOnlySignIn)
#include "tst_PanelMemoryOnlySignIn.moc"
