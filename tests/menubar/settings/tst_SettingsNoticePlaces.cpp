#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"
#include "calendar/shell/ShellDelay.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/feed/FeedTestWorld.h"
#include "menubar/panel/PanelView.h"
#include "menubar/presence/AppState.h"
#include "menubar/settings/SettingsWindow.h"
#include "menubar/shell/PanelWindow.h"
#include "platform/Defaults.h"
#include "support/PanelTestKit.h"

#include <QApplication>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

// Which notices the tray panel and the Settings window draw: a setting changed there that could not
// be saved, said there; never what the calendar window says of its own changes, with their Undo.
class tst_SettingsNoticePlaces : public QObject
{
    Q_OBJECT
private slots:
    void thePanelAndTheSettingsWindowShowNoCalendarNotice();
};

namespace {
// The sentences `window` shows in its visible toasts.
QStringList noticePlacesShown(const QWidget *window)
{
    QStringList shown;
    for (const calendar::NoticeToast *toast : window->findChildren<calendar::NoticeToast *>())
        if (toast->isVisible()) shown << toast->lines().join(QLatin1Char(' '));
    return shown;
}
} // namespace

void tst_SettingsNoticePlaces::thePanelAndTheSettingsWindowShowNoCalendarNotice()
{
    test::resetPanelTest();
    test::FeedWorld world;
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("ada@example.com"), 4102444800.0);
    world.feed.setSignIn(SignIn::signedIn(QStringLiteral("ada@example.com")));
    const std::unique_ptr<AppState> state = AppState::makeForTesting();
    calendar::ShellDelay::Timeline timeline;
    calendar::Notice::setAnnouncer([](const QString &) {});

    PanelWindow panel(false);
    panel.setView(new PanelView(world.feed, *state, [] {}));
    panel.resize(panel.panelSize(4000));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel, tessel::test::mustComeMs));
    SettingsWindow::shared().show(SettingsTab::general);
    QWidget *settings = SettingsWindow::shared().window();
    QVERIFY(QTest::qWaitForWindowExposed(settings, tessel::test::mustComeMs));
    // Where the calendar window draws its notices: a toast of the shared notice.
    QWidget calendarWindow;
    calendarWindow.resize(800, 600);
    new calendar::NoticeToast(calendar::Notice::shared(), &calendarWindow);
    calendarWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calendarWindow, tessel::test::mustComeMs));

    // An event moved in the calendar window, with its Undo.
    const QString moved = QStringLiteral("Moved “Review” to Friday");
    int undone = 0;
    calendar::Notice::shared().show(moved, [&undone] { ++undone; });
    QApplication::processEvents();
    QCOMPARE(noticePlacesShown(&calendarWindow), QStringList{moved});
    QCOMPARE(noticePlacesShown(&panel), QStringList());
    QCOMPARE(noticePlacesShown(settings), QStringList());
    timeline.advance(calendar::Notice::undoShownMs);
    QVERIFY(!calendar::Notice::shared().text());
    QCOMPARE(undone, 0);

    settings->hide();
    panel.hide();
    calendar::Notice::setAnnouncer({});
}

QTEST_MAIN(tst_SettingsNoticePlaces)
#include "tst_SettingsNoticePlaces.moc"
