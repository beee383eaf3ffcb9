// "Continue with Kestrano" in the tray panel while the account service does not answer: the person is
// told through the desktop's notifications, no browser opens, and the button can be pressed again.
#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoPro.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/feed/SessionVault.h"
#include "menubar/kit/GoldButton.h"
#include "menubar/panel/PanelView.h"
#include "menubar/shell/AppDelegate.h"
#include "platform/Keychain.h"
#include "platform/MemoryKeychain.h"
#include "support/FakeBrowser.h"
#include "support/FakeNotificationServer.h"
#include "support/StatusWatcherStandIn.h"
#include "support/TempHome.h"

#include <QTcpServer>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

class gui_SignInUnreachable : public QObject
{
    Q_OBJECT
private slots:
    void continueWithTheServiceUnreachable();
};

void gui_SignInUnreachable::continueWithTheServiceUnreachable()
{
    test::TempHome home;
    test::StatusWatcherStandIn watcher;
    QVERIFY(watcher.start());
    test::FakeNotificationServer notifications;
    QVERIFY(notifications.start());
    // A port nothing listens on: every request to the account service is refused.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    qputenv("TESSEL_HUB_URL", nowhere.toUtf8());
    qputenv("TESSEL_WEB_URL", nowhere.toUtf8());
    qputenv("RK_UPDATE_OFF", "1");
    Keychain::setBackend(std::make_shared<MemoryKeychain>(QStringLiteral("KESTRANO01.com.x")));
    KestranoPro::configure(QStringLiteral("tessel-calendar"), QStringLiteral("tesselcalendar"));
    KestranoPro::setHub(nowhere);
    KestranoAccountGate::openForTheRunningApp();
    SessionVault::allowed = true;
    // Stands in for the person's browser: keeps every address the program asks the desktop to open.
    test::FakeBrowser browser;

    auto delegate = std::make_unique<AppDelegate>();
    delegate->pointer = [] { return QPoint(800, 40); };
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    QTRY_VERIFY_WITH_TIMEOUT(delegate->notifierItem(), 30000);
    // This copy was not installed: the desktop does not lead "tesselcalendar:" back to it.
    KestranoPro::setBrowserReturnWired(true);
    CalendarFeed &feed = CalendarFeed::shared();
    QTRY_VERIFY_WITH_TIMEOUT(feed.signIn().needsSignIn(), 30000);

    auto signInButton = [&delegate]() -> GoldButton * {
        PanelView *view = delegate->panelView();
        return view ? view->findChild<GoldButton *>(QStringLiteral("signInButton")) : nullptr;
    };
    delegate->togglePanel();
    QVERIFY(signInButton());
    QVERIFY(QTest::qWaitForWindowExposed(signInButton()->window(), 60000));
    QCOMPARE(signInButton()->text(), QStringLiteral("Continue with Kestrano"));
    QTest::mouseClick(signInButton(), Qt::LeftButton, {}, signInButton()->rect().center());

    QVERIFY(notifications.waitForCalls(1));
    const test::NotifyCall call = notifications.calls().constFirst();
    QCOMPARE(call.summary, QString::fromLatin1(AppDelegate::signInFailedTitle));
    QCOMPARE(call.body, QStringLiteral("The account service could not be reached."));
    QTRY_VERIFY(!feed.signingIn());
    QVERIFY(browser.opened().isEmpty());

    // The panel opened again offers the button, pressable.
    if (!delegate->panel()->isVisible()) delegate->togglePanel();
    QVERIFY(signInButton());
    QVERIFY(signInButton()->isEnabled());
    QCOMPARE(signInButton()->text(), QStringLiteral("Continue with Kestrano"));

    delegate->closePanel();
}

QTEST_MAIN(gui_SignInUnreachable)
#include "gui_SignInUnreachable.moc"
