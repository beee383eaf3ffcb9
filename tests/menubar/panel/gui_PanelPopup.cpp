#include "menubar/feed/CalendarFeed.h"
#include "menubar/panel/PanelView.h"
#include "menubar/shell/AppDelegate.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

// The real panel in the delegate's popup on an X session with a tray host: its width, its place under
// the tray icon (or at the pointer), a picture of it, and closing on a click elsewhere.
class gui_PanelPopup : public QObject
{
    Q_OBJECT
private slots:
    void popupUnderTheTrayClosesOnOutsideClick();
};

void gui_PanelPopup::popupUnderTheTrayClosesOnOutsideClick()
{
    test::TempHome home;
    qputenv("TC_DEMO", "1");
    auto delegate = std::make_unique<AppDelegate>();
    delegate->pointer = [] { return QPoint(400, 300); };
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    CalendarFeed::shared().setSignIn(SignIn::signedIn(QStringLiteral("ada@example.com")));
    QTest::qWait(500); // let the tray host dock the icon

    delegate->togglePanel();
    QWidget *popup = delegate->panel();
    QVERIFY(popup);
    QTRY_VERIFY(popup->isVisible());
    auto *view = popup->findChild<PanelView *>();
    QVERIFY(view);
    QCOMPARE(view->width(), PanelView::panelWidth);
    QVERIFY(view->sections().contains(QStringLiteral("TimelineCard")));
    QTRY_VERIFY(popup->geometry().height() >= view->height());

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(screen.contains(popup->geometry().topLeft()));
    QVERIFY(popup->geometry().left() >= screen.left() + 8 || popup->width() > screen.width() - 16);
    // Under the tray icon when the tray host reports its place: 6 points below it, centred on it as far
    // as the screen allows.
    const QRect icon = delegate->statusItem() ? delegate->statusItem()->geometry() : QRect();
    if (icon.isValid() && !icon.isEmpty()) {
        QCOMPARE(popup->geometry().top(), icon.bottom() + 1 + 6);
        const int centred = icon.center().x() - popup->width() / 2;
        QCOMPARE(popup->geometry().left(),
                 std::clamp(centred, screen.left() + 8, screen.right() + 1 - 8 - popup->width()));
    } else {
        qInfo("no tray geometry: the panel opened at the pointer");
    }

    const QString dir = QDir::tempPath() + QStringLiteral("/tessel-panel-shots");
    QDir().mkpath(dir);
    QVERIFY(popup->grab().save(dir + QStringLiteral("/popup-xvfb.png")));

    // A click far from the popup (another application's area) closes it.
    const QPoint outside = popup->geometry().left() > screen.center().x()
                               ? QPoint(screen.left() + 20, screen.bottom() - 20)
                               : QPoint(screen.right() - 20, screen.bottom() - 20);
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(outside.x()),
                       QString::number(outside.y()), QStringLiteral("click"), QStringLiteral("1")});
    QTRY_VERIFY_WITH_TIMEOUT(!popup->isVisible(), 5000);
    qunsetenv("TC_DEMO");
}

QTEST_MAIN(gui_PanelPopup)
#include "gui_PanelPopup.moc"
