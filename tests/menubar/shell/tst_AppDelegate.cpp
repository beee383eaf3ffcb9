/*
 * Runs the application delegate inside the test process and judges it by the traces it leaves:
 * call log lines, recorded statistics, diagnostics lines, and the state of the feed, the alert
 * controller and the defaults. Many tests take a delegate from launched(), which goes through both
 * launch steps with a fixed pointer; others build a bare delegate and call single methods, or test
 * static functions with plain values. The feed and the alert controller are shared objects that
 * outlive a test, so the tests that switch on the demo put both back before they end.
 */
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/TesselCalendarPrefs.h"
#include "kits/account/KestranoPro.h"
#include "kits/diagnostics/Diag.h"
#include "kits/diagnostics/Stats.h"
#include "kits/feedback/TesselCalendarFeedback.h"
#include "kits/update/RKUpdate.h"
#include "kits/update/RKUpdateExperience.h"
#include "menubar/alerts/AlertController.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/Theme.h"
#include "menubar/panel/PanelView.h"
#include "menubar/presence/AppPresence.h"
#include "menubar/quickentry/QuickEntryHotkey.h"
#include "menubar/shell/AppDelegate.h"
#include "menubar/shell/FeatureBox.h"
#include "menubar/shell/MainView.h"
#include "menubar/shell/MainWindow.h"
#include "menubar/shell/PanelPlacement.h"
#include "menubar/shell/PanelWindow.h"
#include "menubar/shell/RKWindowCommands.h"
#include "platform/Activation.h"
#include "platform/Appearance.h"
#include "platform/CallLog.h"
#include "platform/Defaults.h"
#include "platform/UrlHandoff.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent>

using namespace tessel;
using namespace tessel::menubar;

// The application delegate in one process: the launch order, demo mode, the hot key following the
// defaults, the quit sequence, the panel and the main window, sign-in URLs and reopen requests.
class tst_AppDelegate : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void launchRunsItsStepsInOrder();
    void demoSwitch_data();
    void demoSwitch();
    void demoGivesTheDemoFeedAndSilentAlerts();
    void defaultsChangeReappliesTheHotKey();
    void quitHandsTheClockBackThenInstalls();
    void eachOpeningCountsOnceWithAFreshPanelView();
    void panelOpensAtThePointerWithoutTrayGeometry();
    void reopeningGivesTheSameWholeRect();
    void panelTakesTheKeyboard();
    void mainWindowIsOpenedOnceAndOnlyHidden();
    void urls_data();
    void urls();
    void reopenIsAlwaysAnswered();
    void secondLaunchIsForwarded();
    void savedFrameNeedsAConnectedScreen_data();
    void savedFrameNeedsAConnectedScreen();
    void frameFitsTheScreen_data();
    void frameFitsTheScreen();
    void menuBarFollowsTheAppearance();
    void menuBarFollowsTheWindowsOwnChoice_data();
    void menuBarFollowsTheWindowsOwnChoice();

private:
    // Gives a delegate that has been through both launch steps. The caller owns it, and as a local
    // of the test body it is gone before cleanup() runs.
    std::unique_ptr<AppDelegate> launched();
    std::unique_ptr<test::TempHome> m_home;
};

// The call log, the statistics and the environment belong to the whole process. Without this reset
// a test would count its predecessor's entries, or start in demo mode because an earlier one set
// TC_DEMO.
void tst_AppDelegate::init()
{
    m_home = std::make_unique<test::TempHome>();
    CallLog::clear();
    Stats::clearRecorded();
    qunsetenv("TC_DEMO");
}

// Also runs after a failed check, which leaves the test body early, so windows may still be
// showing. They are hidden first, and the temporary home goes last.
void tst_AppDelegate::cleanup()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        widget->hide();
    m_home.reset();
}

std::unique_ptr<AppDelegate> tst_AppDelegate::launched()
{
    auto delegate = std::make_unique<AppDelegate>();
    // A fixed pointer makes the panel's place predictable. It is set before the launch steps run,
    // and a test may replace it before it opens the panel.
    delegate->pointer = [] { return QPoint(500, 300); };
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    return delegate;
}

void tst_AppDelegate::launchRunsItsStepsInOrder()
{
    auto delegate = launched();
    QStringList steps;
    // Cuts off "launch ", which is 7 characters long, and leaves the step's number and name.
    for (const QString &line : CallLog::linesStartingWith(QStringLiteral("launch ")))
        steps.append(line.mid(7));
    // The whole list is compared, so a step that is added, dropped or moved in the launch has to
    // be changed here too, along with the numbers after it. Step 18 is one entry naming two calls.
    const QStringList expected = {
        "01 Theme.registerFonts",
        "02 DiagCenter.start",
        "03 Stats.noteSession app.launch",
        "04 makeStatusItem",
        "05 AppPresence.didFinishLaunching",
        "06 RKWindowCommands.install",
        "07 LoginItemGate.readAtLaunchInBackground",
        "08 LoginDefault.applyOnce",
        "09 TesselCalendarFeedback.start",
        "10 RKUpdate.appKey",
        "11 RKUpdateExperience.adopt",
        "12 RKUpdate.start",
        "13 TesselCalendarMenu.importFantasticalAtLaunch",
        "14 CalendarFeed.start",
        "15 AlertController.start",
        "16 AppState.onMenuTextChange",
        "17 titleTimer",
        "18 MenuBarClock.render FeatureBox.refresh",
        "19 QuickEntryHotkey.apply",
        "20 defaultsObserver",
        "21 TesselCalendarPrefs.refreshWeather",
        "22 weatherTimer",
    };
    QCOMPARE(steps, expected);
    // The services the steps call ran in the same order.
    const QStringList all = CallLog::lines();
    // Finds the first line with the prefix. A service that logs several times, as writeReadout
    // does, is therefore placed by its earliest call.
    auto at = [&all](const QString &prefix) {
        for (int i = 0; i < all.size(); ++i)
            if (all.at(i).startsWith(prefix)) return i;
        return -1;
    };
    QVERIFY(at("DiagCenter.start") < at("TesselCalendarFeedback.start"));
    QVERIFY(at("RKUpdate.appKey tessel-calendar") < at("RKUpdateExperience.adopt Tessel Calendar"));
    QVERIFY(at("RKUpdateExperience.adopt") < at("RKUpdate.start"));
    QVERIFY(at("TesselCalendarMenu.importFantasticalAtLaunch") < at("TesselCalendarPrefs.writeReadout"));
    // The feed and the alert controller are the real ones: their order is the steps' order above.
    QVERIFY(at("QuickEntryHotkey.register") < at("TesselCalendarPrefs.refreshWeather force=false"));
    QCOMPARE(Stats::recorded().value(0), QStringLiteral("app.launch"));
    QVERIFY(RKWindowCommands::installed());
    // The title timer fires every minute, the weather timer every 1800 * 1000 ms, which is half an
    // hour.
    QCOMPARE(delegate->titleTimer().interval(), 60000);
    QVERIFY(delegate->titleTimer().isActive());
    QCOMPARE(delegate->weatherTimer().interval(), 1800 * 1000);
    QVERIFY(delegate->weatherTimer().isActive());
    // The status item may not be there yet when the launch calls return, so it is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(delegate->statusItem(), 20000);
    // The weather refresh writes the readout once it finished.
    QTRY_COMPARE(CallLog::linesStartingWith(QStringLiteral("TesselCalendarPrefs.writeReadout")).size(), 2);
    QVERIFY(!QApplication::quitOnLastWindowClosed());
    // The update kit holds back while an alert is on screen.
    QCOMPARE(RKUpdate::appKey(), QStringLiteral("tessel-calendar"));
    QVERIFY(!RKUpdateExperience::appInUse());
    // Having a current alert is enough to make the app count as in use. It is taken away again
    // because the controller is shared with the tests that follow.
    DueAlert onScreen;
    onScreen.key = QStringLiteral("alert-1");
    AlertController::shared().setCurrent(onScreen);
    QVERIFY(RKUpdateExperience::appInUse());
    AlertController::shared().setCurrent(std::nullopt);
    // An unattended install waits while a sheet is open; the person's own install ends it.
    {
        // The block ends the window's life here, and the sheet host goes with it as its child.
        QWidget window;
        auto *host = new calendar::SheetHost(&window);
        window.show();
        // The first pair of brackets fetches the hook held by the update kit, the second one calls
        // it.
        QVERIFY(!RKUpdate::mustNotInstallNow()());
        host->present(new QLineEdit);
        QTRY_VERIFY(RKUpdate::mustNotInstallNow()());
        // Ending the sheets takes effect at once: the count is checked with no wait in between,
        // and the hook allows an install again.
        RKUpdate::endSheets()();
        QCOMPARE(host->count(), 0);
        QVERIFY(!RKUpdate::mustNotInstallNow()());
    }
    QCOMPARE(RKUpdateExperience::adopted().accent->rgb(), QColor(0xC9, 0xA4, 0x68).rgb());
    QVERIFY(RKUpdateExperience::adopted().addMenu);
    // The feedback hub asks the account for its token on the main thread: none while signed out.
    bool answered = false;
    // Starts with a value, so the comparison below can tell a callback that passed on an empty
    // token from one that never wrote to it.
    std::optional<QString> token = QStringLiteral("stale");
    TesselCalendarFeedback::askToken([&](std::optional<QString> t) {
        answered = true;
        token = t;
    });
    QTRY_VERIFY(answered);
    QCOMPARE(token, KestranoPro::token());
    // The diagnostics facts read the feed and the rules engine.
    CalendarFeed::shared().setSignIn(SignIn::signedIn(QStringLiteral("a@example.org")));
    // Two default events are enough, as the fact read back is only their number. The refresh comes
    // after both changes so that it can pick them up.
    CalendarFeed::shared().setEvents({DayEvent{}, DayEvent{}});
    FeatureBox::refresh();
    QCOMPARE(FeatureBox::read().signedIn, true);
    QCOMPARE(FeatureBox::read().events, 2);
    QCOMPARE(FeatureBox::read().engine, AlertController::shared().engine().ready());
    QVERIFY(FeatureBox::read().engine); // the shipped rules script loads
    // Signs the shared feed out and empties it, so the next test does not start with this one's
    // account and events.
    CalendarFeed::shared().setSignIn(SignIn::unknown());
    CalendarFeed::shared().setEvents({});
}

// Only the exact value "1" in the variable or the --demo argument turns the demo on. Words such as
// "yes" and "true" do not count.
void tst_AppDelegate::demoSwitch_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("env");
    QTest::addColumn<bool>("demo");
    QTest::addRow("nothing") << QStringList{"tessel-calendar"} << QByteArray() << false;
    QTest::addRow("--demo") << QStringList{"tessel-calendar", "--demo"} << QByteArray() << true;
    QTest::addRow("TC_DEMO 1") << QStringList{"tessel-calendar"} << QByteArray("1") << true;
    QTest::addRow("TC_DEMO yes") << QStringList{"tessel-calendar"} << QByteArray("yes") << false;
    QTest::addRow("TC_DEMO true") << QStringList{"tessel-calendar"} << QByteArray("true") << false;
    QTest::addRow("TC_DEMO 0") << QStringList{"tessel-calendar"} << QByteArray("0") << false;
}

// demoRequested gets the arguments and the variable's value handed in, so the rows need not touch
// the real environment.
void tst_AppDelegate::demoSwitch()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, env);
    QFETCH(bool, demo);
    QCOMPARE(AppDelegate::demoRequested(args, env), demo);
}

void tst_AppDelegate::demoGivesTheDemoFeedAndSilentAlerts()
{
    // Set explicitly because the controller is shared: the check after the first launch would mean
    // nothing if an earlier demo had left it silent.
    AlertController::shared().silent = false;
    qputenv("TC_DEMO", "yes");
    {
        // The inner block destroys the first delegate before the second is launched with other
        // settings.
        auto delegate = launched();
        QVERIFY(!delegate->demo());
        QVERIFY(!CalendarFeed::shared().demo());
        QVERIFY(!AlertController::shared().silent);
    }
    qputenv("TC_DEMO", "1");
    auto delegate = launched();
    QVERIFY(delegate->demo());
    QVERIFY(CalendarFeed::shared().demo());
    QVERIFY(!CalendarFeed::shared().events().isEmpty());
    QVERIFY(AlertController::shared().silent);
    // The feed holds the six demo events and is signed in with the demo address.
    QCOMPARE(CalendarFeed::shared().events().size(), 6);
    QVERIFY(CalendarFeed::shared().signIn().signedIn());
    // Leaving the demo, emptying the events and letting alerts sound again undoes what the demo
    // launch did to the shared objects.
    CalendarFeed::shared().setDemo(false);
    CalendarFeed::shared().setEvents({});
    AlertController::shared().silent = false;
}

// A fresh home holds no stored choice, so the first check sees the hot key used by default.
// Storing "off" must then lead to exactly one more registration, and a change to an unrelated key
// to none.
void tst_AppDelegate::defaultsChangeReappliesTheHotKey()
{
    auto delegate = launched();
    QCOMPARE(QuickEntryHotkey::shared().registered(), QStringLiteral("ctrl-opt-space"));
    // Earlier launches in this process may have registered the hot key too, so the later counts
    // are taken relative to this number.
    const int before = QuickEntryHotkey::shared().registrations();
    Defaults::standard().setValue(QStringLiteral("quickEntry.hotkey"), QStringLiteral("off"));
    QTRY_COMPARE(QuickEntryHotkey::shared().registered(), QStringLiteral("off"));
    QCOMPARE(QuickEntryHotkey::shared().registrations(), before + 1);
    // Any other change re-applies too, and an unchanged choice registers nothing new.
    Defaults::standard().setValue(QStringLiteral("something.else"), 1);
    // No registration is expected, so there is nothing to wait for; the pause lets the event loop
    // deliver the change before the count is read.
    QTest::qWait(20);
    QCOMPARE(QuickEntryHotkey::shared().registrations(), before + 1);
}

// Quitting with the clock in the app's hands gives it back first and only then installs a pending
// update. The second call must add nothing, so the log holds exactly two lines.
void tst_AppDelegate::quitHandsTheClockBackThenInstalls()
{
    auto delegate = launched();
    Defaults::standard().setValue(QStringLiteral("clock.owner"), true);
    // Drops what the launch logged, so that the comparison below covers the quit alone.
    CallLog::clear();
    delegate->applicationWillTerminate();
    delegate->applicationWillTerminate(); // once only
    QCOMPARE(CallLog::lines(), (QStringList{"ClockHandoff.publish owner=false force=true",
                                            "RKUpdate.installPendingOnQuitIfAny"}));
    QCOMPARE(Defaults::standard().boolValue(QStringLiteral("clock.owner")), std::optional<bool>(false));
}

// The window is kept from one opening to the next while the view inside is built anew. The click
// monitor exists only while the panel is open. Open, close, open makes two recorded openings, and
// the last close adds none.
void tst_AppDelegate::eachOpeningCountsOnceWithAFreshPanelView()
{
    auto delegate = launched();
    Stats::clearRecorded();
    delegate->togglePanel();
    QVERIFY(delegate->panel()->isVisible());
    QVERIFY(delegate->clickMonitor());
    // A QPointer turns null when its widget is destroyed, which is how the end of the old view is
    // seen below.
    QPointer<PanelView> first = delegate->panelView();
    QVERIFY(first);
    delegate->togglePanel(); // closes
    QVERIFY(!delegate->panel()->isVisible());
    QVERIFY(!delegate->clickMonitor());
    QWidget *window = delegate->panel();
    delegate->togglePanel();
    QVERIFY(delegate->panel()->isVisible());
    QCOMPARE(delegate->panel(), window); // the same panel window
    QVERIFY(delegate->panelView() != first.data());
    // The old view need not be destroyed the moment the panel reopens, so its end is waited for.
    QTRY_VERIFY(!first); // the old view is gone
    QCOMPARE(Stats::recorded().count(QStringLiteral("panel.open")), 2);
    // The view's close action closes the panel.
    delegate->closePanel();
    QVERIFY(!delegate->panel()->isVisible());
    QCOMPARE(Stats::recorded().count(QStringLiteral("panel.open")), 2);
}

void tst_AppDelegate::panelOpensAtThePointerWithoutTrayGeometry()
{
    auto delegate = launched();
    delegate->togglePanel();
    QWidget *panel = delegate->panel();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Centred on the pointer at (500, 300), its top 6 pixels below it, when the screen has the room.
    const QRect frame = delegate->panelFrame();
    // Checks the test's own assumption. The panel starts at 300 + 6 = 306 and keeps 8 pixels free
    // at the bottom, so on a screen 600 high it may be at most 600 - 8 - 306 = 286 high.
    // QRect::bottom() is the last row inside, hence the + 1.
    QVERIFY(frame.height() <= available.bottom() + 1 - 8 - 306);
    QCOMPARE(frame.width(), PanelView::panelWidth + 2); // the view and its 1-pixel border
    QCOMPARE(frame.topLeft(),
             QPoint(std::min(500 - frame.width() / 2, available.right() + 1 - 8 - frame.width()), 306));
    QVERIFY(available.contains(panel->geometry()));
    QCOMPARE(panel->windowType(), Qt::Popup);
    QVERIFY(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
    delegate->closePanel();
}

void tst_AppDelegate::reopeningGivesTheSameWholeRect()
{
    // The demo panel is taller than the offscreen screen: it is capped, scrolls, and every opening
    // has the first one's rectangle, wholly on the screen, with one view in the window.
    qputenv("TC_DEMO", "1");
    auto delegate = launched();
    // Replaces the pointer given by launched() with one near the top, which leaves the panel the
    // most room below it.
    delegate->pointer = [] { return QPoint(700, 10); };
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QRect first;
    for (int opening = 1; opening <= 3; ++opening) {
        delegate->togglePanel();
        QVERIFY(delegate->panel()->isVisible());
        auto *window = qobject_cast<PanelWindow *>(delegate->panel());
        QVERIFY(window);
        // Counts the views inside the window, so one left over from the opening before would make
        // it two.
        QCOMPARE(window->findChildren<PanelView *>().size(), 1);
        // The panel as drawn: where a compositor runs the window also holds the shadow around it,
        // which may reach past the screen's edge.
        const QRect rect = delegate->panelFrame();
        QVERIFY2(available.contains(rect), qPrintable(QStringLiteral("opening %1: %2,%3 %4x%5")
                                                          .arg(opening)
                                                          .arg(rect.x())
                                                          .arg(rect.y())
                                                          .arg(rect.width())
                                                          .arg(rect.height())));
        // The first round only sets the measure; the second and third are compared with it.
        if (opening == 1) first = rect;
        QCOMPARE(rect, first);
        // The view keeps its full height behind a shorter panel, which is what makes scrolling
        // necessary.
        QVERIFY(delegate->panelView()->height() > rect.height()); // the demo panel scrolls
        QVERIFY(window->scrolls());
        delegate->togglePanel();
        QVERIFY(!delegate->panel()->isVisible());
    }
    // The pointer 10 pixels from the top: below it the room is 600 - 8 - 16 = 576 on an 800x600
    // screen (Qt's offscreen default).
    if (available == QRect(0, 0, 800, 600)) QCOMPARE(first.height(), 576);
    CalendarFeed::shared().setDemo(false);
    CalendarFeed::shared().setEvents({});
    AlertController::shared().silent = false;
}

void tst_AppDelegate::panelTakesTheKeyboard()
{
    qputenv("TC_DEMO", "1");
    auto delegate = launched();
    // The panel takes the keyboard through the one activation door.
    int doorAsked = 0;
    // Counts the requests for the window door. It holds a reference to the local counter, so it
    // must not stay installed beyond this test.
    Activation::shared().setInterceptor([&doorAsked](Activation::Door door) {
        if (door == Activation::Door::window) ++doorAsked;
        return false;
    });
    delegate->togglePanel();
    // Taken out before the comparison, because a failing check returns from the test at once and
    // would leave the interceptor behind.
    Activation::shared().setInterceptor(nullptr);
    QCOMPARE(doorAsked, 1);
    PanelView *view = delegate->panelView();
    QVERIFY(view);
    QTRY_VERIFY(view->hasFocus());
    const QList<QWidget *> order = view->focusOrder();
    // Makes sure the fixed places 0 and 1 used below exist.
    QVERIFY(order.size() > 5);
    // Tab walks the controls in order, Shift+Tab back.
    QTest::keyClick(view, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), order.at(0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), order.at(1));
    // Qt reports Shift+Tab as its own key, Key_Backtab, with the Shift modifier still set.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), order.at(0));
    // Top to bottom: each control starts no higher than the one before it.
    for (int i = 1; i < order.size(); ++i) {
        const int above = order.at(i - 1)->mapTo(view, QPoint()).y();
        const int here = order.at(i)->mapTo(view, QPoint()).y();
        // The rule is looser than a strict order of tops, so that controls in one row may differ a
        // little. With the earlier control at 100, one 20 high may start at 90, since 110 > 100,
        // but not at 80, where its bottom only reaches 100.
        QVERIFY2(here + order.at(i)->height() > above,
                 qPrintable(QStringLiteral("control %1 lies wholly above control %2").arg(i).arg(i - 1)));
    }
    // An arrow on a control moves the picked day and keeps the focus at the same place.
    const QDateTime picked = view->picked();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(view->picked(), picked.date().addDays(1).startOfDay());
    // The order is asked for again after the day has moved instead of being compared with the list
    // taken earlier.
    QCOMPARE(QApplication::focusWidget(), view->focusOrder().at(0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    // Up goes back a week from the day that Right had reached: 1 - 7 = -6 from the first picked
    // day.
    QCOMPARE(view->picked(), picked.date().addDays(-6).startOfDay());
    delegate->closePanel();
    CalendarFeed::shared().setDemo(false);
    CalendarFeed::shared().setEvents({});
    AlertController::shared().silent = false;
}

// The window is made once and closing it only hides it: the same object comes back when it is
// shown again, and the application does not quit. The one recorded opening is the launch's own;
// the two calls that front the open window add none.
void tst_AppDelegate::mainWindowIsOpenedOnceAndOnlyHidden()
{
    auto delegate = launched();
    // A launch by a person opened the window already; opening again fronts the same one.
    QTRY_VERIFY(delegate->window());
    QPointer<MainWindow> window = delegate->window();
    delegate->showMainWindow();
    delegate->showMainWindow();
    QCOMPARE(delegate->window(), window.data());
    QCOMPARE(Stats::recorded().count(QStringLiteral("window.open")), 1);
    QCOMPARE(window->windowTitle(), QStringLiteral("Tessel Calendar"));
    QVERIFY(window->menuBar());
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    window->close();
    QTest::qWait(20);
    // The QPointer would be null by now if closing had deleted the window.
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    QCOMPARE(quitting.size(), 0);
    delegate->showMainWindow();
    QVERIFY(window->isVisible());
    // The view keeps its minimum size, but never outgrows the screen: the test screen is narrower
    // than that minimum, and the whole window, frame and menu bar included, stays on it.
    window->resize(300, 200);
    const QRect room = window->screen()->availableGeometry();
    // States the precondition: on a wider screen the width check below would not be testing the
    // limit set by the screen.
    QVERIFY(room.width() < MainView::minimumWidth);
    QTRY_VERIFY(room.contains(window->frameGeometry()));
    // What the window manager adds around the window. Taken from the screen's room it leaves the
    // width for the contents, and with the menu bar's height also taken off, the height.
    const QSize decoration = window->frameGeometry().size() - window->size();
    const int menu = window->menuWidget() ? window->menuWidget()->height() : 0;
    QCOMPARE(window->centralWidget()->width(), room.width() - decoration.width());
    // The height is held to the smaller of two values, the view's minimum and what the screen
    // leaves, so the check is right for tall and for low screens.
    QVERIFY(window->centralWidget()->height() >=
            std::min(MainView::minimumHeight, room.height() - decoration.height() - menu));
}

// The two numbers are how many diagnostics lines of each kind a row adds: codes taken, and returns
// that belong to another attempt. An address that is not a sign-in return adds neither.
void tst_AppDelegate::urls_data()
{
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("ignored");
    QTest::addRow("the pending sign-in's return")
        << QStringList{"tesselcalendar://auth?state=ok&code=c"} << 1 << 0;
    QTest::addRow("a stale state") << QStringList{"tesselcalendar://auth?state=old&code=c"} << 0 << 1;
    QTest::addRow("another URL") << QStringList{"https://example.com/"} << 0 << 0;
    // A foreign address ahead of the good one must not stop the rest of the list from being
    // handled.
    QTest::addRow("one good among others")
        << QStringList{"https://example.com/", "tesselcalendar://auth?state=ok&code=c"} << 1 << 0;
}

void tst_AppDelegate::urls()
{
    QFETCH(QStringList, urls);
    QFETCH(int, lines);
    QFETCH(int, ignored);
    // A kit whose waiting browser sign-in has the state "ok".
    AppDelegate delegate;
    QList<QUrl> seen;
    // Replaces the account kit and gives its three answers by simple rules: another scheme is not
    // ours, state "ok" means the code was taken, and any other state belongs to another attempt.
    // It also notes each address it is offered.
    delegate.browserCallback = [&seen](const QUrl &url) {
        using Return = KestranoBrowserSignIn::Return;
        seen.append(url);
        if (url.scheme() != QLatin1String("tesselcalendar")) return Return::notOurs;
        return QUrlQuery(url).queryItemValue(QStringLiteral("state")) == QLatin1String("ok")
                   ? Return::codeTaken
                   : Return::otherAttempt;
    };
    const QString taken = QStringLiteral("sign-in: the browser handed the code back");
    const QString skipped =
        QStringLiteral("sign-in: a sign-in return that matches no waiting sign-in was ignored");
    // The diagnostics may already hold the same lines from earlier rows, so only the increase is
    // compared.
    const qsizetype before = Diag::lines().count(taken);
    const qsizetype skippedBefore = Diag::lines().count(skipped);
    QList<QUrl> list;
    for (const QString &url : urls)
        list.append(QUrl(url));
    delegate.openUrls(list);
    // Each address goes to the callback, the foreign ones included; the callback decides, not the
    // delegate.
    QCOMPARE(seen.size(), urls.size());
    QCOMPARE(Diag::lines().count(taken) - before, lines);
    QCOMPARE(Diag::lines().count(skipped) - skippedBefore, ignored);
}

// A reopen request is accepted whether or not the flag is set, and closing the last window does
// not end the program.
void tst_AppDelegate::reopenIsAlwaysAnswered()
{
    AppDelegate delegate;
    QVERIFY(delegate.applicationShouldHandleReopen(true));
    QVERIFY(delegate.applicationShouldHandleReopen(false));
    QVERIFY(!delegate.applicationShouldTerminateAfterLastWindowClosed());
}

void tst_AppDelegate::secondLaunchIsForwarded()
{
    // The delegate takes a later launch's reopen and URLs from the hand-off.
    AppDelegate delegate;
    // This first launch step is all that runs here, and it is enough for a forwarded address to
    // reach browserCallback.
    delegate.applicationWillFinishLaunching();
    QList<QUrl> seen;
    delegate.browserCallback = [&seen](const QUrl &url) {
        seen.append(url);
        return KestranoBrowserSignIn::Return::notOurs;
    };
    // A name inside the temporary home keeps the test away from a copy of the program that is
    // really running.
    const QString name = m_home->file(QStringLiteral("run/handoff"));
    UrlHandoff &handoff = UrlHandoff::shared();
    QVERIFY(handoff.listen(name));
    QSignalSpy reopened(&handoff, &UrlHandoff::reopenRequested);
    // Sender and receiver share one process. The sender runs on a worker thread while QTRY_VERIFY
    // keeps this thread's event loop turning, so the listening side can take the message and
    // answer.
    auto forwarded = QtConcurrent::run([name] { return UrlHandoff::forwardReopen(true, name); });
    QTRY_VERIFY(forwarded.isFinished());
    QCOMPARE(forwarded.result(), UrlHandoff::Sent::taken);
    QCOMPARE(reopened.size(), 1);
    QCOMPARE(reopened.at(0).at(0).toBool(), true);
    // The same request with the flag off: the value must arrive as it was sent, which the second
    // recorded signal shows.
    auto person = QtConcurrent::run([name] { return UrlHandoff::forwardReopen(false, name); });
    QTRY_VERIFY(person.isFinished());
    QCOMPARE(reopened.size(), 2);
    QCOMPARE(reopened.at(1).at(0).toBool(), false);
    auto withUrl = QtConcurrent::run([name] {
        return UrlHandoff::forward({QUrl(QStringLiteral("tesselcalendar://auth?state=s"))}, name);
    });
    QTRY_VERIFY(withUrl.isFinished());
    QCOMPARE(withUrl.result(), UrlHandoff::Sent::taken);
    QTRY_COMPARE(seen, QList<QUrl>{QUrl(QStringLiteral("tesselcalendar://auth?state=s"))});
    QCOMPARE(reopened.size(), 2); // a URL is not a reopen
    // The hand-off is a shared object, so it stops listening before the temporary home with its
    // name goes away.
    handoff.close();
}

void tst_AppDelegate::savedFrameNeedsAConnectedScreen_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<bool>("restored");
    QTest::addRow("on the screen") << QRect(100, 100, 900, 700) << true;
    // The screen ends at 1600, so 1600 - 1560 = 40 pixels of the frame still show, and that is
    // enough to restore it.
    QTest::addRow("mostly off the right edge, 40 px left") << QRect(1560, 100, 900, 700) << true;
    QTest::addRow("on a screen that is gone") << QRect(5000, 100, 900, 700) << false;
}

// Checks the rule itself against a made-up screen of 1600 by 1000 first, then the same frame by
// way of the defaults against the real screen.
void tst_AppDelegate::savedFrameNeedsAConnectedScreen()
{
    QFETCH(QRect, frame);
    QFETCH(bool, restored);
    const QList<QRect> screens{QRect(0, 0, 1600, 1000)};
    QCOMPARE(MainWindow::onScreens(frame, screens), restored);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Moves the frame along with the real screen's corner, so a desktop bar that shifts the usable
    // area does not change the case.
    const QRect stored = frame.translated(screen.topLeft());
    Defaults::standard().setValue(
        QString::fromLatin1(MainWindow::frameKey),
        QVariantMap{
            {"x", stored.x()}, {"y", stored.y()}, {"width", stored.width()}, {"height", stored.height()}});
    // On a smaller screen the rows mean something else: a frame at x 1560 would lie wholly off a
    // screen 800 wide. The stored frame is compared only where the screen is at least as large as
    // the made-up one.
    if (screen.width() >= 1600 && screen.height() >= 1000)
        QCOMPARE(MainWindow::savedFrame().has_value(), restored);
}

void tst_AppDelegate::frameFitsTheScreen_data()
{
    // The rule behind the rows: a frame is moved onto the screen that holds most of it, and is
    // made smaller only where it is larger than that screen.
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("fitted");
    const QList<QRect> screens{QRect(0, 0, 960, 540), QRect(960, 0, 1366, 768)};
    // The new window's 1180 by 820 on a 960 by 540 screen (1920 by 1080 at scale 2).
    QTest::addRow("larger than its screen") << QRect(-110, -140, 1180, 820) << QRect(0, 0, 960, 540);
    // Its right edge would be at 700 + 400 = 1100 on a screen 960 wide, so x becomes 960 - 400 =
    // 560 and the size stays.
    QTest::addRow("running off the right edge") << QRect(700, 100, 400, 300) << QRect(560, 100, 400, 300);
    // The second screen spans 960 to 2326 across and is 768 high. The frame fits across, and y
    // becomes 768 - 400 = 368.
    QTest::addRow("mostly on the second screen, off its bottom")
        << QRect(1100, 600, 800, 400) << QRect(1100, 368, 800, 400);
    QTest::addRow("inside: unchanged") << QRect(20, 30, 400, 300) << QRect(20, 30, 400, 300);
    // With no overlap anywhere the first screen is used, and the frame ends up in its lower right
    // corner: 960 - 300 = 660 and 540 - 200 = 340.
    QTest::addRow("on no screen: the first") << QRect(5000, 5000, 300, 200) << QRect(660, 340, 300, 200);
}

void tst_AppDelegate::frameFitsTheScreen()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, fitted);
    QCOMPARE(MainWindow::fitted(frame, {QRect(0, 0, 960, 540), QRect(960, 0, 1366, 768)}), fitted);
}

// The window is already open when the appearance changes, so its menu bar and menus have to take
// on new colours while they live, not just when they are made.
void tst_AppDelegate::menuBarFollowsTheAppearance()
{
    auto delegate = launched();
    QTRY_VERIFY(delegate->window());
    MainWindow *window = delegate->window();
    QMenuBar *bar = window->menuBar();
    QVERIFY(bar);
    {
        // The appearance holds until the end of the block, so the theme colour compared below is
        // read while dark is in force.
        Appearance::Scope dark(true);
        QCOMPARE(bar->palette().color(QPalette::Window), Theme::ground());
        QVERIFY(bar->palette().color(QPalette::Window).lightness() < 80);
        QVERIFY(bar->palette().color(QPalette::WindowText).lightness() > 170);
        const QList<QMenu *> menus = bar->findChildren<QMenu *>();
        QVERIFY(!menus.isEmpty());
        for (QMenu *menu : menus)
            QVERIFY(menu->palette().color(QPalette::Window).lightness() < 80);
    }
    {
        Appearance::Scope light(false);
        QVERIFY(bar->palette().color(QPalette::Window).lightness() > 170);
        QVERIFY(bar->palette().color(QPalette::WindowText).lightness() < 80);
    }
}

// The third column is the expected look: "dark" and "light" win over the desktop, while "system"
// follows it.
void tst_AppDelegate::menuBarFollowsTheWindowsOwnChoice_data()
{
    QTest::addColumn<bool>("desktopDark");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("dark");
    QTest::addRow("Dark on a light desktop") << false << "dark" << true;
    QTest::addRow("Light on a dark desktop") << true << "light" << false;
    QTest::addRow("Automatic on a dark desktop") << true << "system" << true;
    QTest::addRow("Automatic on a light desktop") << false << "system" << false;
}

// Light or dark picked for the calendar window (its settings, or the app's) goes for its menu bar
// too, as soon as it is picked.
void tst_AppDelegate::menuBarFollowsTheWindowsOwnChoice()
{
    QFETCH(bool, desktopDark);
    QFETCH(QString, choice);
    QFETCH(bool, dark);
    Appearance::Scope desktop(desktopDark);
    auto delegate = launched();
    QTRY_VERIFY(delegate->window());
    QMenuBar *bar = delegate->window()->menuBar();
    QVERIFY(bar);
    // Stored only after the window is up, so the bar must react to the change itself and not just
    // read the choice when it is built.
    Defaults::standard().setValue(QString::fromLatin1(calendar::TesselCalendarPrefs::appearance), choice);
    // Background and text are both tested, each with a wide margin on the 0 to 255 scale. A
    // palette changed only halfway, such as dark text on a dark ground, passes as neither dark nor
    // light.
    const auto looksDark = [](const QWidget *widget) {
        return widget->palette().color(QPalette::Window).lightness() < 80 &&
               widget->palette().color(QPalette::WindowText).lightness() > 170;
    };
    const auto looksLight = [](const QWidget *widget) {
        return widget->palette().color(QPalette::Window).lightness() > 170 &&
               widget->palette().color(QPalette::WindowText).lightness() < 80;
    };
    // The change may reach the bar by way of the event loop, so it is waited for. The menus are
    // then checked without a further wait and must have changed along with it.
    QTRY_VERIFY(dark ? looksDark(bar) : looksLight(bar));
    for (QMenu *menu : bar->findChildren<QMenu *>())
        QVERIFY(dark ? looksDark(menu) : looksLight(menu));
    Defaults::standard().remove(QString::fromLatin1(calendar::TesselCalendarPrefs::appearance));
}

QTEST_MAIN(tst_AppDelegate)
#include "tst_AppDelegate.moc"
