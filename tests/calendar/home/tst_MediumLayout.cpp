/*
 * Checks the medium layout, which tablets get for widths from 640 to 899: its bar, title, content,
 * add button and the sidebar that slides over them. Most tests make a HomeWorld and then a
 * MediumHome, which fixes the platform, opens a real view and restores the globals at the end; the
 * badge test drives a bare bar with its own invite store and canned web replies. Actions go
 * through clicks, menu rows or the shared HomeState, and the checks look at both that state and
 * the widgets that follow it. The world must be made before the home, because the view works on
 * the world's store.
 */
#include "calendar/entry/QuickEntryPanel.h"
#include "calendar/home/GlassCircle.h"
#include "calendar/home/HomeSheets.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/MediumBar.h"
#include "calendar/home/MediumLayout.h"
#include "calendar/home/MediumPill.h"
#include "calendar/home/MediumTitle.h"
#include "calendar/home/SetPicker.h"
#include "calendar/home/ViewMenu.h"
#include "calendar/home/WideMain.h"
#include "calendar/menus/CMList.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/shell/MiniDayCell.h"
#include "calendar/shell/MonthPage.h"
#include "calendar/shell/SidebarRow.h"
#include "calendar/shell/UpNextList.h"
#include "calendar/shell/WideSidebar.h"
#include "calendar/shell/WindowTestWorld.h"
#include "calendar/understanding/MorningBriefCard.h"
#include "platform/Defaults.h"
#include "platform/MotionPreference.h"

#include <QJsonArray>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeWorld;
using Kind = HomeLayout::Kind;

namespace {
// A home view of a size, shown, on a platform that is (or is not) the desktop with a top inset.
struct MediumHome
{
    // The overrides are process-wide and are set before the view is built, so that it sees them
    // from its first layout on. The constructor returns once the window is exposed, which lets
    // tests compare geometry straight away.
    MediumHome(CalendarStore &store, QSize size, bool desktop = false, qreal topInset = 0)
    {
        HomeState::overridePlatformForTests(
            HomeState::PlatformOverride{HomeLayout::Platform{desktop, false, std::nullopt}, topInset});
        MotionPreference::setOverrideForTests(true);
        HomeView::setLaunchArgumentsForTests(QStringList{QStringLiteral("app"), QStringLiteral("-noTour")});
        // Each of the six sheet slots gets a maker that returns a bare widget and ignores its
        // callback. Tests can then set a sheet in the state without building its real content.
        for (int i = 0; i < 6; ++i)
            HomeSheets::setMakerForTests(HomeSheets::Slot(i),
                                         [](const std::function<void()> &) { return new QWidget; });
        view = std::make_unique<HomeView>(store);
        view->resize(size);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get(), tessel::test::mustComeMs));
    }
    ~MediumHome()
    {
        // The view has to go first, while the overrides still hold. Left to the member's own
        // destruction it would outlive them, because members are destroyed after this body has
        // run.
        view.reset();
        for (int i = 0; i < 6; ++i)
            HomeSheets::setMakerForTests(HomeSheets::Slot(i), {});
        HomeView::setLaunchArgumentsForTests(std::nullopt);
        HomeState::overridePlatformForTests(std::nullopt);
        MotionPreference::setOverrideForTests(std::nullopt);
        // Setting the scope or the sidebar can leave values under these keys, which the next home
        // would start from.
        for (const char *key : {HomeState::wideViewKey, HomeState::sidebarKey})
            Defaults::standard().remove(QString::fromLatin1(key));
    }
    MediumLayout *medium() const { return view->mediumLayout(); }
    HomeState &state() const { return view->state(); }
    std::unique_ptr<HomeView> view;
};

// Builds the suite reply with count invites, numbered from 1: a count of 3 gives e1, e2 and e3,
// all in one calendar, at one start time and marked for a reply. A count of 0 gives an empty list.
QByteArray mediumSuite(int count)
{
    QJsonArray rows;
    for (int i = 1; i <= count; ++i)
        rows.append(QJsonObject{{"id", QStringLiteral("e%1").arg(i)},
                                {"calendarId", "c"},
                                {"title", QStringLiteral("Invite %1").arg(i)},
                                {"start", "2026-03-20T15:00:00Z"},
                                {"reply", true}});
    return QJsonDocument(QJsonObject{{"invites", rows}}).toJson(QJsonDocument::Compact);
}

// Builds the accounts reply, in which every listed account needs to be connected again. An empty
// list yields an empty "extra" array, which the badge test uses for the state after the account is
// fixed.
QByteArray mediumAccounts(const QStringList &accounts)
{
    QJsonArray rows;
    for (const QString &account : accounts)
        rows.append(QJsonObject{{"account", account}, {"needsReconnect", true}});
    return QJsonDocument(QJsonObject{{"extra", rows}}).toJson(QJsonDocument::Compact);
}
} // namespace

class tst_MediumLayout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void layoutByWidth_data();
    void layoutByWidth();
    void titleRuns_data();
    void titleRuns();
    void titlePlace_data();
    void titlePlace();
    void sidebarWidth_data();
    void sidebarWidth();
    void sidebarOpensAndCloses();
    void sidebarPickOpenAndAsk();
    void leavingTheBandClosesTheSidebar_data();
    void leavingTheBandClosesTheSidebar();
    void addButton();
    void notificationsBadge();
    void scopeMenu_data();
    void scopeMenu();
    void searchCountsOnce();
    void barPadding_data();
    void barPadding();
    void sidebarButtonLabel();
};

void tst_MediumLayout::layoutByWidth_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<int>("width");
    QTest::addColumn<Kind>("kind");
    // The rows take both ends of the tablet band and the first width outside each: 639 is
    // portrait, 640 and 899 are medium, 900 is wide. The desktop has no medium band, so the same
    // 640 and 899 give portrait there.
    QTest::addRow("tablet 700") << false << 700 << Kind::medium;
    QTest::addRow("tablet 640") << false << 640 << Kind::medium;
    QTest::addRow("tablet 899") << false << 899 << Kind::medium;
    QTest::addRow("tablet 900 wide") << false << 900 << Kind::wide;
    QTest::addRow("tablet 639 portrait") << false << 639 << Kind::portrait;
    QTest::addRow("desktop 640 portrait") << true << 640 << Kind::portrait;
    QTest::addRow("desktop 899 portrait") << true << 899 << Kind::portrait;
}

void tst_MediumLayout::layoutByWidth()
{
    QFETCH(bool, desktop);
    QFETCH(int, width);
    QFETCH(Kind, kind);
    HomeWorld world;
    MediumHome home(world.makeStore(), QSize(width, 1000), desktop);
    QCOMPARE(home.view->shownLayout(), kind);
    QCOMPARE(home.medium() != nullptr, kind == Kind::medium);
    // The other kinds have no medium layout, so medium() is null and the checks below would
    // dereference it.
    if (kind != Kind::medium) return;
    MediumLayout *medium = home.medium();
    // Bar, title, content top to bottom; no agenda and no day strip; the week grid by default.
    QVERIFY(medium->bar()->isVisible());
    QVERIFY(medium->main()->grid());
    QVERIFY(!home.view->agenda());
    QVERIFY(!home.view->strip());
    QVERIFY(medium->title()->geometry().top() >=
            medium->bar()->mapTo(medium, QPoint(0, medium->bar()->rowBottom())).y());
    // The content starts on the row right after the title, with no gap or overlap; the +1 is there
    // because QRect::bottom() is inclusive. For the same reason the foot of a 1000 high view is
    // 999.
    QCOMPARE(medium->main()->geometry().top(), medium->title()->geometry().bottom() + 1);
    QCOMPARE(medium->main()->geometry().bottom(), 999);
    QVERIFY(medium->addButton()->isVisible());
    QVERIFY(!medium->scrim()->isVisible());
}

void tst_MediumLayout::titleRuns_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("year");
    QTest::addRow("week: month and a spaced year") << "week"
                                                   << "March"
                                                   << " 2026";
    QTest::addRow("month") << "month"
                           << "March"
                           << " 2026";
    QTest::addRow("year: the year alone") << "year"
                                          << ""
                                          << "2026";
    QTest::addRow("an odd scope reads as a month") << "decade"
                                                   << "March"
                                                   << " 2026";
}

// Each row sets the scope on an open view and reads the title at once, so the title has to follow
// the state without waiting for the event loop.
void tst_MediumLayout::titleRuns()
{
    QFETCH(QString, scope);
    QFETCH(QString, month);
    QFETCH(QString, year);
    HomeWorld world;
    MediumHome home(world.makeStore(), QSize(700, 1000));
    home.state().setWideView(scope);
    MediumTitle *title = home.medium()->title();
    QCOMPARE(title->monthText(), month);
    QCOMPARE(title->yearText(), year);
    // The spoken name joins both runs and trims the ends. " 2026" keeps its leading space as a
    // separator after "March", while the year scope, with an empty month, gives plain "2026".
    QCOMPARE(title->accessibleName(), (month + year).trimmed());
}

void tst_MediumLayout::titlePlace_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("inset");
    QTest::addColumn<bool>("inInset");
    // The title goes into the inset only when the inset is at least 60 and the view is strictly
    // taller than wide. Each row below breaks one of these: 59 is too small, 860 by 640 is too
    // wide, and a square is not taller. The widths stay within 640 to 899 so that the medium
    // layout exists.
    QTest::addRow("60 inset, taller than wide") << QSize(700, 1000) << 60.0 << true;
    QTest::addRow("59 inset: a row") << QSize(700, 1000) << 59.0 << false;
    QTest::addRow("60 inset, wider than tall: a row") << QSize(860, 640) << 60.0 << false;
    QTest::addRow("60 inset, square: a row") << QSize(800, 800) << 60.0 << false;
    QTest::addRow("no inset: a row") << QSize(700, 1000) << 0.0 << false;
}

void tst_MediumLayout::titlePlace()
{
    QFETCH(QSize, size);
    QFETCH(qreal, inset);
    QFETCH(bool, inInset);
    HomeWorld world;
    MediumHome home(world.makeStore(), size, false, inset);
    MediumLayout *medium = home.medium();
    QVERIFY(medium);
    // The rule is checked twice, as the static function and as what the title widget was told, so
    // a layout that stops using the function is caught too.
    QCOMPARE(MediumLayout::titleInInset(QSizeF(size), inset), inInset);
    QCOMPARE(medium->title()->inInset(), inInset);
    // The bar's rectangle is mapped into the layout's coordinates, because the title and the
    // content are compared in those.
    const QRect bar = QRect(medium->bar()->mapTo(medium, QPoint(0, 0)), medium->bar()->size());
    if (inInset) {
        // Over the bar, in the inset, and a tap there reaches what lies beneath.
        QCOMPARE(medium->title()->geometry(), QRect(0, 0, size.width(), int(inset)));
        QVERIFY(medium->title()->testAttribute(Qt::WA_TransparentForMouseEvents));
        // A title in the inset takes no row of its own, so the content moves up to start right
        // below the bar's row.
        QCOMPARE(medium->main()->geometry().top(), bar.top() + medium->bar()->rowBottom());
        // childAt() passes over widgets that are transparent for mouse events, so this asks what a
        // tap at the title's centre would reach.
        QCOMPARE(medium->childAt(medium->title()->geometry().center()) == medium->title(), false);
    } else {
        QVERIFY(medium->title()->geometry().top() >= bar.top() + medium->bar()->rowBottom());
        QVERIFY(!medium->title()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(medium->main()->geometry().top(), medium->title()->geometry().bottom() + 1);
    }
}

void tst_MediumLayout::sidebarWidth_data()
{
    QTest::addColumn<int>("width");
    for (int width : {640, 700, 780, 899})
        QTest::addRow("%d", width) << width;
}

// The panel keeps its width of 320 across the whole band instead of scaling with the view. The
// scrim spans the full width, also beneath the panel, so no strip of the content stays open to
// taps.
void tst_MediumLayout::sidebarWidth()
{
    QFETCH(int, width);
    QCOMPARE(MediumLayout::sidebarWidth(width), 320);
    HomeWorld world;
    MediumHome home(world.makeStore(), QSize(width, 900));
    home.state().setMediumSidebar(true);
    // The panel may still be sliding in, so its final place is waited for.
    QTRY_COMPARE(home.medium()->sidebarPanel()->geometry(), QRect(0, 0, 320, 900));
    QCOMPARE(home.medium()->scrim()->geometry(), QRect(0, 0, width, 900));
}

void tst_MediumLayout::sidebarOpensAndCloses()
{
    HomeWorld world;
    MediumHome home(world.makeStore(), QSize(700, 1000));
    MediumLayout *medium = home.medium();
    // The sidebar is not built with the layout; it is null until it is first opened, so code that
    // runs before then has to check for it.
    QVERIFY(!medium->sidebar());
    // The bar's button opens it; the scrim is under it and above the add button.
    QTest::mouseClick(medium->bar()->sidebarButton(), Qt::LeftButton, {},
                      medium->bar()->sidebarButton()->circle().center().toPoint());
    QVERIFY(home.state().mediumSidebar());
    QTRY_VERIFY(medium->sidebar() && medium->sidebar()->isVisible());
    QVERIFY(medium->scrim()->isVisible());
    // In this 700 by 1000 view the add button's circle covers x 622 to 679 and y 930 to 987, going
    // by the insets checked in addButton. The point (650, 980) lies inside it, so getting the
    // scrim back proves that the scrim is on top.
    QCOMPARE(medium->childAt(QPoint(650, 980)), medium->scrim());
    // Its add control opens the entry panel with the sidebar still out.
    home.state().setEntryOpen(true);
    QVERIFY(medium->sidebar()->entryOpen());
    // The bar's button closes it and leaves the entry flag; opening again shows the panel again.
    medium->bar()->sidebarButton()->click();
    QVERIFY(!home.state().mediumSidebar());
    // The state changes at once but the scrim may take time to leave, so the flag is checked
    // directly and the widget is waited for.
    QTRY_VERIFY(!medium->scrim()->isVisible());
    // Closing with the button leaves the entry flag set, unlike closing with the scrim below, so
    // an entry in progress is still there on the next opening.
    QVERIFY(home.state().entryOpen());
    medium->bar()->sidebarButton()->click();
    QTRY_VERIFY(medium->sidebar()->isVisible());
    QVERIFY(medium->sidebar()->entryOpen());
    // The scrim closes both.
    QTest::mouseClick(home.view->windowHandle(), Qt::LeftButton, {}, QPoint(600, 500));
    // That click went to the window, so Qt chose the widget under it. At x 600 it is well to the
    // right of the 320 wide panel and falls on the scrim.
    QVERIFY(!home.state().mediumSidebar());
    QVERIFY(!home.state().entryOpen());
    QTRY_VERIFY(!medium->sidebarPanel()->isVisible());
}

void tst_MediumLayout::sidebarPickOpenAndAsk()
{
    HomeWorld world;
    // The event is written before the view opens. It lies on 11 March, the world's current day, so
    // that the sidebar's list of coming events has a row to click.
    world.write({"standup", "Standup", berlin(2026, 3, 11, 11), berlin(2026, 3, 11, 11, 30)});
    MediumHome home(world.makeStore(), QSize(700, 1000));
    MediumLayout *medium = home.medium();
    home.state().setMediumSidebar(true);
    QTRY_VERIFY(medium->sidebar() && medium->sidebar()->isVisible());
    // Asking the assistant keeps the sidebar out beneath the sheet.
    home.state().setSheet(HomeState::Sheet::ask);
    QVERIFY(home.state().mediumSidebar());
    home.state().setSheet(std::nullopt);
    // Picking a day of the mini month moves the focus and closes the sidebar.
    MiniDayCell *cell = nullptr;
    // The mini month is searched by date, since a cell's index depends on how the page pads its
    // first week.
    for (MiniDayCell *c : medium->sidebar()->shownPage()->cells())
        if (c->day().date() == QDate(2026, 3, 19)) cell = c;
    QVERIFY(cell);
    cell->click();
    QCOMPARE(home.state().focus().date(), QDate(2026, 3, 19));
    QVERIFY(!home.state().mediumSidebar());
    // Opening an event there closes it, counts one open and selects the event.
    home.state().setMediumSidebar(true);
    QTRY_VERIFY(!medium->sidebar()->upNext()->rows().isEmpty());
    // The count is taken before the click, so the check measures this one opening and not events
    // opened earlier in the test.
    const qsizetype opensBefore = world.counted().count(QStringLiteral("event.open"));
    medium->sidebar()->upNext()->rows().first()->click();
    QVERIFY(!home.state().mediumSidebar());
    QCOMPARE(world.counted().count(QStringLiteral("event.open")), opensBefore + 1);
    // The selection is an optional and has to be checked before the next line reads its title.
    QVERIFY(home.state().selected());
    QCOMPARE(home.state().selected()->title, QStringLiteral("Standup"));
}

void tst_MediumLayout::leavingTheBandClosesTheSidebar_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("sidebarOpen");
    QTest::addColumn<bool>("entryAfter");
    // Leaving the band in either direction closes an open sidebar and drops the entry flag with
    // it. With the sidebar already in, the flag survives the change of layout, which the last row
    // covers.
    QTest::addRow("grown to 900 with the sidebar out") << 900 << true << false;
    QTest::addRow("shrunk to 639 with the sidebar out") << 639 << true << false;
    QTest::addRow("grown to 900 with the sidebar in: entry kept") << 900 << false << true;
}

void tst_MediumLayout::leavingTheBandClosesTheSidebar()
{
    QFETCH(int, width);
    QFETCH(bool, sidebarOpen);
    QFETCH(bool, entryAfter);
    HomeWorld world;
    MediumHome home(world.makeStore(), QSize(700, 1000));
    // The entry flag is set in every row, so its value after the resize shows what the change of
    // layout did to it.
    home.state().setEntryOpen(true);
    home.state().setMediumSidebar(sidebarOpen);
    home.view->resize(width, 1000);
    QVERIFY(!home.state().mediumSidebar());
    QCOMPARE(home.state().entryOpen(), entryAfter);
    QVERIFY(home.view->shownLayout() != Kind::medium);
}

void tst_MediumLayout::addButton()
{
    HomeWorld world;
    MediumHome home(world.makeStore(), QSize(860, 640));
    // The focus gets an hour as well as a day, so the check on the draft below shows that the full
    // 9:00 time is passed on and not just the date.
    home.state().setFocus(berlin(2026, 3, 19, 9));
    GlassCircle *add = home.medium()->addButton();
    QCOMPARE(add->accessibleName(), QStringLiteral("Add an event"));
    QCOMPARE(add->circle().size(), QSizeF(58, 58));
    // 20 from the trailing edge and 12 from the foot.
    const QRect circle = QRect(add->mapTo(home.view.get(), add->circle().topLeft().toPoint()), QSize(58, 58));
    // With inclusive edges the circle's last column is 839 and its last row 627. It is measured
    // from the drawn circle and not from the widget, which may be larger.
    QCOMPARE(circle.right(), 860 - 20 - 1);
    QCOMPARE(circle.bottom(), 640 - 12 - 1);
    // Sent to the window instead of the button, so the test also fails if something else covers
    // the button.
    QTest::mouseClick(home.view->windowHandle(), Qt::LeftButton, {}, circle.center());
    // The click has to create a draft before its day and text can be read from the optional. The
    // text starts empty.
    QVERIFY(home.state().adding());
    QCOMPARE(home.state().adding()->day, berlin(2026, 3, 19, 9));
    QCOMPARE(home.state().adding()->text, QString());
}

void tst_MediumLayout::notificationsBadge()
{
    HomeWorld world;
    test::WindowWorld web;
    // The session expires an hour after the fake world's own clock, so it counts as current when
    // the store loads.
    web.seedSession(QStringLiteral("sess"), HandledSync::expiryText(web.nowSeconds() + 3600));
    web.web.on("GET", QStringLiteral("/api/calendar/suite"), test::FakeReply::json(mediumSuite(3)));
    web.web.on("GET", QStringLiteral("/api/calendar/accounts"),
               test::FakeReply::json(mediumAccounts({"a@example.com"})));
    // A separate store, not the shared one, so the counts come from these replies alone. The
    // store, the state and the bar are declared in this order so that each is destroyed before the
    // one it uses.
    InviteStore invites({});
    HomeState state(world.makeStore(), &invites);
    MediumBar bar(state);
    bar.resize(700, 80);
    bar.show();
    QVERIFY(!bar.notificationsButton()->isVisible());
    // Remembered while the notifications button is hidden, to show later that its appearance does
    // not push the search button aside.
    const QPoint searchAt = bar.searchButton()->pos();
    // The callback writes to this local by reference, so the test waits for it below before
    // reading the results.
    bool done = false;
    invites.load([&] { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
    // The badge adds up both sources: three invites waiting for a reply and one account to
    // reconnect make 4.
    QCOMPARE(invites.badge(), 4);
    QVERIFY(bar.notificationsButton()->isVisible());
    QCOMPARE(bar.notificationsButton()->badge(), 4);
    // One account that needs attention is enough for the warning symbol, even with three ordinary
    // invites beside it.
    QCOMPARE(bar.notificationsButton()->symbol(), QStringLiteral("exclamationmark.triangle.fill"));
    QCOMPARE(bar.notificationsButton()->accessibleName(), QStringLiteral("Notifications, 4 waiting"));
    // Search stays at the trailing end; the notifications button sits before it.
    QCOMPARE(bar.searchButton()->pos(), searchAt);
    QVERIFY(bar.notificationsButton()->geometry().right() < bar.searchButton()->geometry().right());
    bar.notificationsButton()->click();
    QCOMPARE(state.sheet(), std::optional<HomeState::Sheet>(HomeState::Sheet::notifications));
    // The account fixed: the tray symbol and 3.
    web.web.on("GET", QStringLiteral("/api/calendar/accounts"), test::FakeReply::json(mediumAccounts({})));
    // Reset before the second load; otherwise the wait would pass at once on the old value and the
    // checks would read the first result.
    done = false;
    invites.load([&] { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
    // Three invites and no accounts are left, so the count drops to 3 and the symbol goes back to
    // the tray.
    QCOMPARE(bar.notificationsButton()->badge(), 3);
    QCOMPARE(bar.notificationsButton()->symbol(), QStringLiteral("tray.full"));
    QCOMPARE(bar.notificationsButton()->accessibleName(), QStringLiteral("Notifications, 3 waiting"));
    // The badge is drawn over the circle's top trailing corner.
    QVERIFY(bar.notificationsButton()->badgeRect().right() > bar.notificationsButton()->circle().right());
}

void tst_MediumLayout::scopeMenu_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("checkedRow");
    // The checked row counts from 0, so Week is 1 and Year is 4. An unknown scope uses -1, which
    // no index equals, so the loop then expects every row to be unchecked.
    QTest::addRow("week") << "week"
                          << "Week" << 1;
    QTest::addRow("year") << "year"
                          << "Year" << 4;
    QTest::addRow("an odd scope reads Week, nothing checked") << "decade"
                                                              << "Week" << -1;
}

void tst_MediumLayout::scopeMenu()
{
    QFETCH(QString, scope);
    QFETCH(QString, label);
    QFETCH(int, checkedRow);
    HomeWorld world;
    MediumHome home(world.makeStore(), QSize(700, 1000));
    home.state().setWideView(scope);
    MediumBar *bar = home.medium()->bar();
    QCOMPARE(bar->scopePill()->pillText(), label);
    QCOMPARE(bar->scopeMenu()->accessibleName(), QStringLiteral("View, ") + label);
    QCOMPARE(bar->scopeMenu()->qaID(), std::optional<QString>(QStringLiteral("mediumview")));
    QCOMPARE(bar->scopeMenu()->panelWidth(), 200);
    // This is a copy of the rows as they are now. After an action the test asks for the sections
    // again, because the check marks are worked out anew.
    const CMItem::Section rows = bar->scopeMenu()->sections().at(0);
    QCOMPARE(rows.size(), 5);
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows.at(i).checked, i == checkedRow);
        // Shortcut labels count from 1 while rows count from 0, so the five rows show "1" to "5".
        QCOMPARE(rows.at(i).shortcutLabel(), std::optional<QString>(QString::number(i + 1)));
    }
    // The month row sets the month; the pill and the check follow.
    bar->scopeMenu()->sections().at(0).at(2).action();
    QCOMPARE(home.state().wideView(), QStringLiteral("month"));
    QCOMPARE(bar->scopePill()->pillText(), QStringLiteral("Month"));
    QVERIFY(bar->scopeMenu()->sections().at(0).at(2).checked);
    QVERIFY(home.medium()->main()->board());
    // A row of the open menu sets the scope.
    bar->scopeMenu()->setOpen(true);
    QTRY_VERIFY(bar->scopeMenu()->list());
    // The row's action is called directly while the menu is open, which tests its effect on the
    // scope without depending on where the row is drawn.
    bar->scopeMenu()->sections().at(0).at(4).action();
    QCOMPARE(home.state().wideView(), QStringLiteral("year"));
    QCOMPARE(home.medium()->title()->yearText(), QStringLiteral("2026"));
}

void tst_MediumLayout::searchCountsOnce()
{
    HomeWorld world;
    MediumHome home(world.makeStore(), QSize(700, 1000));
    // An old seed is planted so that the check below can tell that the button clears it and the
    // search starts empty.
    home.state().setSearchSeed(QStringLiteral("old"));
    GlassCircle *search = home.medium()->bar()->searchButton();
    QCOMPARE(search->accessibleName(), QStringLiteral("Search"));
    QTest::mouseClick(search, Qt::LeftButton, {}, search->circle().center().toPoint());
    // The count is compared with exactly 1, so a tap that was reported by both the button and the
    // sheet would fail here.
    QCOMPARE(world.counted().count(QStringLiteral("search.open")), 1);
    QCOMPARE(home.state().sheet(), std::optional<HomeState::Sheet>(HomeState::Sheet::search));
    QCOMPARE(home.state().searchSeed(), QString());
    // The button's corner outside its circle takes no click.
    home.state().setSheet(std::nullopt);
    QTest::mouseClick(search, Qt::LeftButton, {}, QPoint(2, 2));
    // Still 1: the corner at (2, 2) is inside the widget but outside its circle, so the second
    // click is ignored.
    QCOMPARE(world.counted().count(QStringLiteral("search.open")), 1);
}

void tst_MediumLayout::barPadding_data()
{
    QTest::addColumn<qreal>("inset");
    QTest::addColumn<int>("top");
    QTest::addRow("no inset: 16") << 0.0 << 16;
    // The padding switches at an inset of 1, so 0.9 still counts as no inset and gets the larger
    // 16.
    QTest::addRow("0.9: 16") << 0.9 << 16;
    QTest::addRow("1: 6") << 1.0 << 6;
    QTest::addRow("24: 6") << 24.0 << 6;
}

void tst_MediumLayout::barPadding()
{
    QFETCH(qreal, inset);
    QFETCH(int, top);
    QCOMPARE(MediumBar::topPadding(inset), top);
    HomeWorld world;
    MediumHome home(world.makeStore(), QSize(860, 640), false, inset);
    MediumBar *bar = home.medium()->bar();
    GlassCircle *sidebar = bar->sidebarButton();
    // The circle's top sits `top` below the inset's foot, 16 in from the leading edge.
    const QPoint circle = sidebar->mapTo(home.view.get(), sidebar->circle().topLeft().toPoint());
    // The inset is rounded before the padding is added: 0.9 gives 1 + 16 = 17, 1 gives 1 + 6 = 7
    // and 24 gives 24 + 6 = 30.
    QCOMPARE(circle, QPoint(16, int(std::lround(inset)) + top));
}

// The label names what the next press will do, so it has to change with every toggle. It is read
// right after each click, which means that it cannot wait for the sidebar's movement to end.
void tst_MediumLayout::sidebarButtonLabel()
{
    HomeWorld world;
    MediumHome home(world.makeStore(), QSize(700, 1000));
    GlassCircle *button = home.medium()->bar()->sidebarButton();
    QCOMPARE(button->accessibleName(), QStringLiteral("Show the sidebar"));
    button->click();
    QCOMPARE(button->accessibleName(), QStringLiteral("Hide the sidebar"));
    button->click();
    QCOMPARE(button->accessibleName(), QStringLiteral("Show the sidebar"));
}

QTEST_MAIN(tst_MediumLayout)
#include "tst_MediumLayout.moc"
