#include "menubar/feed/CalendarFeed.h"
#include "menubar/panel/PanelButton.h"
#include "menubar/panel/PanelView.h"
#include "menubar/panel/WeekStrip.h"
#include "menubar/shell/AppDelegate.h"
#include "platform/Defaults.h"
#include "platform/StatusNotifierItem.h"
#include "support/StatusWatcherStandIn.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindow>

using namespace tessel;
using namespace tessel::menubar;

// The real panel in the delegate's popup on an X session with a tray host: its width, its whole
// rectangle under the tray icon, a picture of it, closing on a click elsewhere, and three openings on a
// small screen that each equal the first and lie wholly in the available area.
class gui_PanelPopup : public QObject
{
    Q_OBJECT
private slots:
    void popupUnderTheTrayClosesOnOutsideClick();
    void reopensTheSameOnASmallScreen();
};

namespace {
int run(const QString &program, const QStringList &args)
{
    return QProcess::execute(program, args);
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}
} // namespace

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
    // The whole panel on the screen, 8 pixels from its sides.
    const QRect frame = delegate->panelFrame();
    QVERIFY2(screen.contains(popup->geometry()), qPrintable(describe(popup->geometry())));
    QVERIFY(frame.left() >= screen.left() + 8 && frame.right() <= screen.right() - 8);
    QVERIFY(frame.bottom() <= screen.bottom());
    // Under the tray icon, which the tray host must report: 6 pixels below it, centred on it as far as
    // the screen allows.
    const QRect icon = delegate->statusItem() ? delegate->statusItem()->geometry() : QRect();
    QVERIFY2(icon.isValid() && !icon.isEmpty(), "the tray host reported no place for the icon");
    QCOMPARE(frame.top(), icon.bottom() + 1 + 6);
    const int centred = icon.center().x() - frame.width() / 2;
    QCOMPARE(frame.left(), std::clamp(centred, screen.left() + 8, screen.right() + 1 - 8 - frame.width()));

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
    QTRY_VERIFY(!popup->isVisible());
    qunsetenv("TC_DEMO");
}

void gui_PanelPopup::reopensTheSameOnASmallScreen()
{
    // One 1366 by 768 monitor at the top left of the session's screen: the panel, taller than the
    // monitor leaves it, opens three times from the tray icon with the same rectangle, inside it.
    QCOMPARE(
        run(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QStringLiteral("laptop"),
                                       QStringLiteral("1366/361x768/203+0+0"), QStringLiteral("screen")}),
        0);
    QVERIFY(QTest::qWaitFor(
        [] {
            return QGuiApplication::primaryScreen() &&
                   QGuiApplication::primaryScreen()->geometry() == QRect(0, 0, 1366, 768);
        },
        tessel::test::mustComeMs));
    test::TempHome home;
    qputenv("TC_DEMO", "1");
    auto delegate = std::make_unique<AppDelegate>();
    delegate->pointer = [] { return QPoint(1300, 10); };
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    // The tray host moves the icon into its place after docking it: wait until its place holds.
    QRect lastIcon;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QRect icon = delegate->statusItem() ? delegate->statusItem()->geometry() : QRect();
            const bool settled = !icon.isEmpty() && icon == lastIcon;
            lastIcon = icon;
            if (!settled) QTest::qWait(300);
            return settled;
        },
        tessel::test::mustComeMs));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(available.height() <= 768);
    QRect first;
    for (int opening = 1; opening <= 3; ++opening) {
        delegate->togglePanel();
        QWidget *popup = delegate->panel();
        QTRY_VERIFY(popup->isVisible());
        // What X has mapped, read back from the window system.
        QTRY_VERIFY(popup->windowHandle() && popup->windowHandle()->isExposed());
        const QRect rect = popup->frameGeometry();
        QVERIFY2(available.contains(rect), qPrintable(QStringLiteral("opening %1: %2 outside %3")
                                                          .arg(opening)
                                                          .arg(describe(rect), describe(available))));
        if (opening == 1) first = rect;
        QVERIFY2(rect == first, qPrintable(QStringLiteral("opening %1: %2, the first was %3")
                                               .arg(opening)
                                               .arg(describe(rect), describe(first))));
        QTest::keyClick(popup, Qt::Key_Escape);
        QTRY_VERIFY(!popup->isVisible());
    }
    // The demo panel is taller than the room: it was capped and scrolls.
    QVERIFY(delegate->panelView()->height() > first.height());
    QCOMPARE(run(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("laptop")}), 0);
    CalendarFeed::shared().setDemo(false);
    qunsetenv("TC_DEMO");
}

QTEST_MAIN(gui_PanelPopup)
#include "gui_PanelPopup.moc"
