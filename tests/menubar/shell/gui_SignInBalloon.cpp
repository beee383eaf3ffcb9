// "Continue with Kestrano" in the tray panel, on a desktop whose tray is the XEmbed one (the session's
// trayer) and whose keyring service has no keyring yet to keep the sign-in in (tests/support/prompt-secrets
// on this test's own D-Bus session bus): the person cancels the new keyring's prompt, and the balloon
// that says the sign-in failed comes at the tray icon. It never covers the panel, which opens at the
// same icon: opening the panel takes the balloon down, and one that comes while the panel is open waits
// until it closes.
#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoPro.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/feed/FeedTestWorld.h"
#include "menubar/feed/SessionVault.h"
#include "menubar/kit/GoldButton.h"
#include "menubar/kit/JoinOpener.h"
#include "menubar/panel/PanelView.h"
#include "menubar/shell/AppDelegate.h"
#include "platform/Keychain.h"
#include "support/FakeServer.h"
#include "support/PromptingKeyring.h"
#include "support/SessionBusDaemon.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

namespace {
// The balloon Qt's tray icon shows, while one is on screen.
QWidget *shownBalloon()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->inherits("QBalloonTip") && widget->isVisible()) return widget;
    return nullptr;
}

// Its title and text.
QStringList balloonTexts(const QWidget *balloon)
{
    QStringList texts;
    if (balloon)
        for (const QLabel *label : balloon->findChildren<QLabel *>())
            if (!label->text().isEmpty()) texts.append(label->text());
    return texts;
}
} // namespace

class gui_SignInBalloon : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void balloonNeverCoversThePanel();

private:
    // A bus on which only the stand-in keyring answers.
    test::SessionBusDaemon m_bus;
};

void gui_SignInBalloon::initTestCase()
{
    const test::SessionBusDaemon::Started started = m_bus.start(test::SessionBusDaemon::Services::none);
    if (started == test::SessionBusDaemon::Started::notInstalled) QSKIP("dbus-daemon is not installed");
    QVERIFY2(started == test::SessionBusDaemon::Started::running, "the bus daemon named no address");
}

void gui_SignInBalloon::balloonNeverCoversThePanel()
{
    test::TempHome home;
    // Nothing leaves this computer: the hub and the web service are a fake server that knows nothing.
    test::FakeServer services;
    qputenv("TESSEL_HUB_URL", services.baseUrl().toUtf8());
    qputenv("TESSEL_WEB_URL", services.baseUrl().toUtf8());
    qputenv("RK_UPDATE_OFF", "1");
    test::PromptingKeyring keyring(QStringLiteral(TESSEL_PROMPT_SECRETS),
                                   {QStringLiteral("--keyring"), QStringLiteral("none")});
    QVERIFY(keyring.startAsTheKeychain());
    KestranoPro::configure(QStringLiteral("tessel-calendar"), QStringLiteral("tesselcalendar"));
    KestranoPro::setHub(services.baseUrl());
    KestranoAccountGate::openForTheRunningApp();
    SessionVault::allowed = true;
    // The browser's return as the account kit takes it: the sign-in is stored in the keychain, which asks
    // for a new keyring to keep it in.
    CalendarFeed &feed = CalendarFeed::shared();
    test::signInStoredByTheKit(feed);

    auto delegate = std::make_unique<AppDelegate>();
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    QTRY_VERIFY_WITH_TIMEOUT(delegate->statusItem(), 30000);
    QVERIFY2(!delegate->notifierItem(), "no watcher runs here, so the Qt tray icon stands");
    // Docked: the icon has its place in the tray host's strip, where the panel opens under it.
    QTRY_VERIFY_WITH_TIMEOUT(
        delegate->statusItem()->geometry().isValid() && !delegate->statusItem()->geometry().isEmpty(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(feed.signIn(), SignIn::noKeyring(), 30000);

    // The person presses "Continue with Kestrano" in the panel, which steps out of the way.
    delegate->togglePanel();
    PanelView *view = delegate->panelView();
    QVERIFY(view);
    auto *signIn = view->findChild<GoldButton *>(QStringLiteral("signInButton"));
    QVERIFY(signIn);
    QVERIFY(QTest::qWaitForWindowExposed(signIn->window(), tessel::test::mustComeMs));
    QTest::mouseClick(signIn, Qt::LeftButton, {}, signIn->rect().center());
    QVERIFY(!delegate->panel()->isVisible());
    // The keyring asks for a password for a new keyring; the person cancels.
    QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), tessel::test::mustComeMs).isEmpty());
    QTRY_COMPARE(feed.signIn(), SignIn::keyringCreating());
    keyring.send("dismiss");
    QTRY_VERIFY(shownBalloon());
    QVERIFY2(balloonTexts(shownBalloon()).contains(QString::fromLatin1(AppDelegate::signInFailedTitle)),
             qPrintable(balloonTexts(shownBalloon()).join(QLatin1Char('|'))));
    QTRY_COMPARE(feed.signIn(), SignIn::keyringNotCreated());

    // The person opens the panel at once: it says what became of the sign-in, and no balloon covers it.
    const auto covered = [&delegate] {
        const QWidget *balloon = shownBalloon();
        return balloon && balloon->frameGeometry().intersects(delegate->panelFrame());
    };
    delegate->togglePanel();
    QVERIFY(delegate->panel()->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(delegate->panel(), tessel::test::mustComeMs));
    QVERIFY2(!covered(), qPrintable(balloonTexts(shownBalloon()).join(QLatin1Char('|'))));
    QVERIFY(delegate->panelView()->section(QStringLiteral("AccountBlock")));

    // A notice that comes while the panel is open waits for it to close.
    const QString later = QStringLiteral("No browser opened the Meet link.");
    JoinOpener::notice()(QString::fromLatin1(JoinOpener::joinFailedTitle), later);
    QCoreApplication::processEvents();
    QVERIFY2(!covered(), qPrintable(balloonTexts(shownBalloon()).join(QLatin1Char('|'))));
    delegate->closePanel();
    QTRY_VERIFY(balloonTexts(shownBalloon()).contains(later));

    qunsetenv("TESSEL_HUB_URL");
    qunsetenv("TESSEL_WEB_URL");
}

QTEST_MAIN(gui_SignInBalloon)
#include "gui_SignInBalloon.moc"
