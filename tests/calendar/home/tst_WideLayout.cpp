#include "calendar/entry/QuickEntryPanel.h"
#include "calendar/grids/MonthBoard.h"
#include "calendar/grids/MonthBoardHeader.h"
#include "calendar/grids/YearMonth.h"
#include "calendar/grids/YearView.h"
#include "calendar/home/HomeSheets.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWindow.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/SetPicker.h"
#include "calendar/home/ViewMenu.h"
#include "calendar/home/WideLayout.h"
#include "calendar/home/WideMain.h"
#include "calendar/menus/CMList.h"
#include "calendar/paging/SlidePager.h"
#include "calendar/sheets/AddEventSheet.h"
#include "calendar/sheets/NewEventSheet.h"
#include "calendar/sheets/SheetButton.h"
#include "calendar/shell/BarSearchField.h"
#include "calendar/shell/BarSearchResults.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/MonthHeader.h"
#include "calendar/shell/MonthPager.h"
#include "calendar/shell/NavCapsule.h"
#include "calendar/shell/SearchField.h"
#include "calendar/shell/SearchState.h"
#include "calendar/shell/SearchView.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/SidebarBottomBar.h"
#include "calendar/shell/SidebarRow.h"
#include "calendar/shell/TesselCalendarMenu.h"
#include "calendar/shell/UpNextList.h"
#include "calendar/shell/ViewPicker.h"
#include "calendar/shell/WideBar.h"
#include "calendar/shell/WideBarShot.h"
#include "calendar/shell/WideSidebar.h"
#include "calendar/understanding/MorningBriefCard.h"
#include "platform/Defaults.h"

#include <QLineEdit>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeEvent;
using test::HomeWorld;

namespace {
using WideWindow = test::HomeWindow;

void setScope(const char *scope)
{
    Defaults::standard().setValue(QString::fromLatin1(HomeState::wideViewKey), QString::fromLatin1(scope));
}
} // namespace

class tst_WideLayout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void sidebarWidthAndBarInset_data();
    void sidebarWidthAndBarInset();
    void sidebarComesAndGoes();
    void scopeContent_data();
    void scopeContent();
    void quarterPagesThreeMonths();
    void boardDayShowsThatDay();
    void yearPickShowsItsWeek();
    void barSearchOpensTheSheet();
    void searchFieldStaysClearOfItsNeighbours_data();
    void searchFieldStaysClearOfItsNeighbours();
    void barPickFocusesAndOpens();
    void sidebarEventAndAdd();
    void emptySlotAddsAtItsTime();
    void shotPresetPagesAsTheBarShows();
    void viewMenuFollowsTheScope_data();
    void viewMenuFollowsTheScope();
};

void tst_WideLayout::sidebarWidthAndBarInset_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("sidebar");
    QTest::addRow("1200") << 1200 << 300;
    QTest::addRow("1300") << 1300 << 325;
    QTest::addRow("1400") << 1400 << 340;
}

void tst_WideLayout::sidebarWidthAndBarInset()
{
    QFETCH(int, width);
    QFETCH(int, sidebar);
    HomeWorld world;
    WideWindow w(world.makeStore(), QSize(width, 800));
    QVERIFY(QTest::qWaitForWindowExposed(&w.window, tessel::test::mustComeMs));
    QCOMPARE(w.home->shownLayout(), HomeLayout::Kind::wide);
    WideLayout &wide = w.wide();
    QVERIFY(wide.sidebar() && wide.sidebar()->isVisible());
    QCOMPARE(wide.sidebar()->geometry(), QRect(0, 0, sidebar, 800));
    QVERIFY(wide.divider()->isVisible());
    QCOMPARE(wide.divider()->geometry(), QRect(sidebar, 0, 1, 800));
    // The bar and the content share the column right of the hairline; the bar starts at its edge.
    const QRect bar = wide.bar()->geometry();
    QCOMPARE(wide.bar()->mapTo(&wide, QPoint(0, 0)), QPoint(sidebar + 1, 0));
    QCOMPARE(bar.size(), QSize(width - sidebar - 1, WideBar::barHeight));
    QCOMPARE(wide.bar()->room(), wide.bar()->barW());
    QCOMPARE(wide.main()->geometry(),
             QRect(sidebar + 1, WideBar::barHeight, width - sidebar - 1, 800 - WideBar::barHeight));
    // Hidden, the column takes the whole width and the bar keeps 66 points for the window's buttons.
    w.state().setSidebarShown(false);
    QCOMPARE(wide.bar()->mapTo(&wide, QPoint(0, 0)), QPoint(0, 0));
    QCOMPARE(wide.bar()->width(), width);
    QCOMPARE(wide.bar()->room(), wide.bar()->barW() - 66);
}

void tst_WideLayout::sidebarComesAndGoes()
{
    HomeWorld world;
    WideWindow w(world.makeStore(), QSize(1400, 900));
    QVERIFY(QTest::qWaitForWindowExposed(&w.window, tessel::test::mustComeMs));
    WideLayout &wide = w.wide();
    QPointer<WideSidebar> first = wide.sidebar();
    QVERIFY(first);
    w.state().setSidebarShown(false);
    QVERIFY(!wide.sidebar());
    QVERIFY(!wide.divider()->isVisible());
    QTRY_VERIFY(!first);
    // Opening the typed entry brings the sidebar back with its panel open.
    w.state().openEntry();
    QVERIFY(wide.sidebar() && wide.sidebar()->isVisible());
    QVERIFY(wide.sidebar()->entryOpen());
    QVERIFY(wide.sidebar()->quickEntry() && wide.sidebar()->quickEntry()->isVisible());
    // The panel's own close lets the home state know.
    wide.sidebar()->setEntryOpen(false);
    emit wide.sidebar()->entryOpenChanged(false);
    QVERIFY(!w.state().entryOpen());
    // The sidebar follows the focus.
    w.state().setFocus(berlin(2026, 6, 10));
    QCOMPARE(wide.sidebar()->pager().focus().date(), QDate(2026, 6, 10));
}

void tst_WideLayout::scopeContent_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<int>("days");  // the grid's days per page, 0 without a grid
    QTest::addColumn<int>("weeks"); // the board's weeks, 0 without a board
    QTest::addRow("day") << "day"
                         << "day" << 1 << 0;
    QTest::addRow("week") << "week"
                          << "week" << 7 << 0;
    QTest::addRow("unknown is the week") << "fortnight"
                                         << "week" << 7 << 0;
    QTest::addRow("month") << "month"
                           << "month" << 0 << 5;
    QTest::addRow("quarter") << "quarter"
                             << "quarter" << 0 << 13;
    QTest::addRow("year") << "year"
                          << "year" << 0 << 0;
}

void tst_WideLayout::scopeContent()
{
    QFETCH(QString, view);
    QFETCH(QString, scope);
    QFETCH(int, days);
    QFETCH(int, weeks);
    HomeWorld world;
    WideWindow w(world.makeStore(), QSize(1400, 900));
    QVERIFY(QTest::qWaitForWindowExposed(&w.window, tessel::test::mustComeMs));
    w.state().setWideView(view);
    WideMain &main = *w.wide().main();
    QCOMPARE(main.scope(), scope);
    QVERIFY(main.content() && main.content()->isVisible());
    QCOMPARE(main.content()->geometry(), main.rect());
    QCOMPARE(main.grid() != nullptr, days > 0);
    if (days) QCOMPARE(main.grid()->inputs().dayCount, std::optional<int>(days));
    QCOMPARE(main.board() != nullptr, weeks > 0);
    if (weeks) {
        QTRY_VERIFY(main.board()->isVisible());
        // March 2026 starts on a Sunday and spans five weeks; the quarter's page starts at March too.
        QCOMPARE(main.board()->weeks().size(), weeks);
        QCOMPARE(main.board()->weeks().first().first(), QDate(2026, 3, 1));
        QCOMPARE(main.boardHeader()->names().first(), QStringLiteral("SUN"));
        QVERIFY(main.boardHeader()->geometry().bottom() < main.pager()->geometry().top());
    }
    QCOMPARE(main.yearView() != nullptr, scope == QLatin1String("year"));
    if (main.yearView()) {
        QCOMPARE(main.yearView()->months().first(), QDate(2026, 1, 1));
        QVERIFY(main.yearSwipes());
    }
    // The bar shows the scope too, and its picker sets it back.
    QCOMPARE(w.wide().bar()->view(), view);
    emit w.wide().bar()->viewChanged(QStringLiteral("week"));
    QCOMPARE(w.state().wideView(), QStringLiteral("week"));
    QCOMPARE(main.scope(), QStringLiteral("week"));
    QVERIFY(main.grid());
}

void tst_WideLayout::quarterPagesThreeMonths()
{
    HomeWorld world;
    Defaults::standard().setValue(QString::fromLatin1(HomeState::weekStartKey), 2);
    setScope("quarter");
    WideWindow w(world.makeStore(), QSize(1400, 900));
    QVERIFY(QTest::qWaitForWindowExposed(&w.window, tessel::test::mustComeMs));
    WideMain &main = *w.wide().main();
    QCOMPARE(main.pager()->contentId().toString(), QStringLiteral("3|2"));
    QCOMPARE(main.pager()->key(), QDate(2026, 3, 1));
    QCOMPARE(main.boardHeader()->names().first(), QStringLiteral("MON"));
    // One arrow step moves three months, the pager's key with it.
    w.wide().bar()->nav()->nextButton()->click();
    QCOMPARE(w.state().focus().date(), QDate(2026, 6, 11));
    QCOMPARE(main.pager()->key(), QDate(2026, 6, 1));
    w.wide().bar()->nav()->previousButton()->click();
    w.wide().bar()->nav()->previousButton()->click();
    QCOMPARE(main.pager()->key(), QDate(2025, 12, 1));
    // The pager's own step goes through the same shift.
    main.pager()->onStep(1);
    QCOMPARE(w.state().focus().date(), QDate(2026, 3, 11));
    // The month scope's pages hold one month.
    setScope("month");
    QCOMPARE(main.pager()->contentId().toString(), QStringLiteral("1|2"));
}

void tst_WideLayout::boardDayShowsThatDay()
{
    HomeWorld world;
    setScope("month");
    WideWindow w(world.makeStore(), QSize(1400, 900));
    QVERIFY(QTest::qWaitForWindowExposed(&w.window, tessel::test::mustComeMs));
    MonthBoard *board = w.wide().main()->board();
    QTRY_VERIFY(board && board->isVisible() && !board->hits().isEmpty());
    const MonthBoard::Hit *number = nullptr;
    for (const MonthBoard::Hit &hit : board->hits())
        if (hit.kind == MonthBoard::HitKind::dayNumber && hit.day == QDate(2026, 3, 19)) number = &hit;
    QVERIFY(number);
    QTest::mouseClick(board, Qt::LeftButton, {}, number->rect.center().toPoint());
    QCOMPARE(w.state().wideView(), QStringLiteral("day"));
    QCOMPARE(w.state().focus().date(), QDate(2026, 3, 19));
    QTRY_COMPARE(w.wide().main()->scope(), QStringLiteral("day"));
    QCOMPARE(w.wide().main()->grid()->focus(), QDate(2026, 3, 19));
}

void tst_WideLayout::yearPickShowsItsWeek()
{
    HomeWorld world;
    setScope("year");
    WideWindow w(world.makeStore(), QSize(1400, 900));
    QVERIFY(QTest::qWaitForWindowExposed(&w.window, tessel::test::mustComeMs));
    YearView *year = w.wide().main()->yearView();
    QTRY_VERIFY(year && year->blocks().size() == 12);
    YearMonth *may = year->blocks().at(4);
    QCOMPARE(may->month(), QDate(2026, 5, 1));
    QTRY_VERIFY(may->built() && may->isVisible());
    const QRect day = may->dayRect(QDate(2026, 5, 20));
    QVERIFY(day.isValid());
    QTest::mouseClick(may, Qt::LeftButton, {}, day.center());
    QCOMPARE(w.state().wideView(), QStringLiteral("week"));
    QCOMPARE(w.state().focus().date(), QDate(2026, 5, 20));
    QTRY_COMPARE(w.wide().main()->scope(), QStringLiteral("week"));
    QCOMPARE(w.wide().main()->grid()->focus(), QDate(2026, 5, 20));
}

void tst_WideLayout::barSearchOpensTheSheet()
{
    HomeWorld world;
    world.write({"a", "Plan review", berlin(2026, 3, 12, 9), berlin(2026, 3, 12, 10)});
    // Beside a 300-point sidebar the bar has no room for its field: a button opens the sheet empty.
    WideWindow w(world.makeStore(), QSize(1000, 800));
    QVERIFY(QTest::qWaitForWindowExposed(&w.window, tessel::test::mustComeMs));
    WideBar *bar = w.wide().bar();
    QVERIFY(bar->searchAsButton());
    w.state().setSearchSeed(QStringLiteral("old"));
    bar->searchButton()->click();
    QCOMPARE(w.state().sheet(), std::optional<HomeState::Sheet>(HomeState::Sheet::search));
    auto *sheet = qobject_cast<SearchView *>(w.home->sheets().shown(HomeSheets::Slot::sheet));
    QVERIFY(sheet);
    QCOMPARE(w.host->top(), sheet);
    QCOMPARE(sheet->state().query(), QString());
    // Its "Done" closes it and lets the home state know, so the next search opens again.
    sheet->doneButton()->click();
    QTRY_VERIFY(!w.state().sheet());
    QTRY_COMPARE(w.host->count(), 0);
    // Without the sidebar the field fits; its "see all" opens the sheet with the typed text.
    w.state().setSidebarShown(false);
    QVERIFY(!bar->searchAsButton());
    bar->searchField()->edit()->setFocus();
    QTRY_VERIFY(bar->searchFocused());
    QTest::keyClicks(bar->searchField()->edit(), "plan");
    QTRY_VERIFY(bar->resultsShown());
    bar->results()->seeAllButton()->click();
    QCOMPARE(w.state().searchSeed(), QStringLiteral("plan"));
    sheet = qobject_cast<SearchView *>(w.home->sheets().shown(HomeSheets::Slot::sheet));
    QVERIFY(sheet);
    QCOMPARE(sheet->state().query(), QStringLiteral("plan"));
    // A pick there closes the sheet and opens the event's detail.
    w.host->dismissTop();
    QTRY_VERIFY(!w.state().sheet());
}

void tst_WideLayout::searchFieldStaysClearOfItsNeighbours_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("sidebar");
    // The window as it first opens, on either screen, and filling a 1600x1000 and a 1366x768 screen
    // under a window manager's title bar.
    QTest::addRow("first size with the sidebar") << QSize(1180, 820) << true;
    QTest::addRow("first size without the sidebar") << QSize(1180, 820) << false;
    QTest::addRow("1600x1000 with the sidebar") << QSize(1600, 974) << true;
    QTest::addRow("1600x1000 without the sidebar") << QSize(1600, 974) << false;
    QTest::addRow("1366x768 with the sidebar") << QSize(1366, 742) << true;
    QTest::addRow("1366x768 without the sidebar") << QSize(1366, 742) << false;
}

// With text in the bar's search field, the whole field, its clear button included, lies between the
// view picker and the assistant button, at the window sizes people meet.
void tst_WideLayout::searchFieldStaysClearOfItsNeighbours()
{
    QFETCH(QSize, size);
    QFETCH(bool, sidebar);
    HomeWorld world;
    WideWindow w(world.makeStore(), size);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window, tessel::test::mustComeMs));
    QCOMPARE(w.home->shownLayout(), HomeLayout::Kind::wide);
    w.state().setSidebarShown(sidebar);
    WideBar *bar = w.wide().bar();
    BarSearchField *field = bar->searchField();
    QVERIFY(field->isVisible());
    QVERIFY(bar->tiverisButton() && bar->tiverisButton()->isVisible());
    field->edit()->setFocus();
    QTest::keyClicks(field->edit(), QStringLiteral("lunch"));
    QVERIFY(field->clearButton()->isVisible());
    const QRect clear(field->clearButton()->mapTo(bar, QPoint(0, 0)), field->clearButton()->size());
    const QRect tiveris = bar->tiverisButton()->geometry();
    QVERIFY(!clear.intersects(tiveris));
    QVERIFY(!field->geometry().intersects(tiveris));
    QVERIFY(field->geometry().right() < tiveris.left());
    QVERIFY(bar->segmented()->geometry().right() < field->x());
    // The field keeps room for what is typed: its text box is not squeezed away.
    QVERIFY(field->edit()->width() > 0);
}

void tst_WideLayout::barPickFocusesAndOpens()
{
    HomeWorld world;
    world.write({"a", "Plan review", berlin(2026, 4, 2, 9), berlin(2026, 4, 2, 10)});
    WideWindow w(world.makeStore(), QSize(1400, 900));
    QVERIFY(QTest::qWaitForWindowExposed(&w.window, tessel::test::mustComeMs));
    WideBar *bar = w.wide().bar();
    bar->setQuery(QStringLiteral("plan"));
    QTRY_COMPARE(bar->matches().size(), 1);
    const qsizetype opened = world.counted().count(QStringLiteral("event.open"));
    bar->choose(bar->matches().first());
    QCOMPARE(w.state().focus().date(), QDate(2026, 4, 2));
    QVERIFY(w.state().selected());
    QCOMPARE(w.state().selected()->title, QStringLiteral("Plan review"));
    QCOMPARE(world.counted().count(QStringLiteral("event.open")), opened + 1);
    QVERIFY(w.home->sheets().shown(HomeSheets::Slot::detail));
    w.state().setSelected(std::nullopt);
    // Today comes back from the bar; its badge opens the invitations.
    bar->nav()->todayButton()->click();
    QCOMPARE(w.state().focus().date(), QDate(2026, 3, 11));
    bar->badgeButton()->click();
    QCOMPARE(w.state().sheet(), std::optional<HomeState::Sheet>(HomeState::Sheet::notifications));
}

void tst_WideLayout::sidebarEventAndAdd()
{
    HomeWorld world;
    world.write({"a", "Standup", berlin(2026, 3, 11, 14), berlin(2026, 3, 11, 15)});
    WideWindow w(world.makeStore(), QSize(1400, 900));
    QVERIFY(QTest::qWaitForWindowExposed(&w.window, tessel::test::mustComeMs));
    WideSidebar *sidebar = w.wide().sidebar();
    QVERIFY(sidebar);
    // An event of the up-next list opens its detail.
    QTRY_VERIFY(!sidebar->upNext()->rows().isEmpty());
    SidebarRow *row = sidebar->upNext()->rows().first();
    QCOMPARE(row->occurrence().title, QStringLiteral("Standup"));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    QTRY_VERIFY(w.state().selected());
    QCOMPARE(w.state().selected()->title, QStringLiteral("Standup"));
    w.state().setSelected(std::nullopt);
    // The header's add button opens the typed entry in place.
    QVERIFY(!w.state().entryOpen());
    sidebar->header()->addButton()->click();
    QVERIFY(w.state().entryOpen());
    QVERIFY(sidebar->quickEntry() && sidebar->quickEntry()->isVisible());
    // The set picker sits in the sidebar's bottom bar.
    QVERIFY(qobject_cast<SetPicker *>(sidebar->bottomBar()->picker()));
    // Ask AI opens the assistant's sheet in the window's sheet host.
    sidebar->bottomBar()->askButton()->click();
    QCOMPARE(w.state().sheet(), std::optional<HomeState::Sheet>(HomeState::Sheet::ask));
    QCOMPARE(w.host->count(), 1);
}

void tst_WideLayout::emptySlotAddsAtItsTime()
{
    HomeWorld world;
    WideWindow w(world.makeStore(), QSize(1400, 900));
    QVERIFY(QTest::qWaitForWindowExposed(&w.window, tessel::test::mustComeMs));
    // A right click at ten past three on an empty day, then "New Event".
    const std::optional<QDateTime> opened = w.newEventAtTenPastThree();
    QVERIFY(opened);
    const QDateTime slot = *opened;
    QVERIFY(w.state().adding());
    QCOMPARE(w.state().adding()->day, slot);
    // The typed entry opens for that half hour, and "Show More" offers the form at it, an hour long.
    NewEventSheet *sheet = nullptr;
    QTRY_VERIFY((sheet = qobject_cast<NewEventSheet *>(w.host->top())));
    QTest::mouseClick(sheet->moreButton(), Qt::LeftButton, {}, sheet->moreButton()->rect().center());
    QTRY_VERIFY(sheet->moreSheet() && sheet->moreSheet()->seeded());
    QCOMPARE(sheet->moreSheet()->start(), slot);
    QCOMPARE(sheet->moreSheet()->end(), slot.addSecs(3600));
}

void tst_WideLayout::shotPresetPagesAsTheBarShows()
{
    HomeWorld world;
    WideBarShot::weekStep = 2;
    WideWindow w(world.makeStore(), QSize(1400, 900));
    QVERIFY(QTest::qWaitForWindowExposed(&w.window, tessel::test::mustComeMs));
    WideBarShot::weekStep.reset();
    // Two weeks on from the week of Wednesday 11 March, which starts on Sunday the 8th.
    QCOMPARE(w.state().focus().date(), QDate(2026, 3, 22));
    QCOMPARE(w.wide().main()->grid()->focus(), QDate(2026, 3, 22));
}

void tst_WideLayout::viewMenuFollowsTheScope_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("ticked");
    QTest::addRow("day") << "day"
                         << "DuzEradez";
    QTest::addRow("week") << "week"
                          << "";
    QTest::addRow("month") << "month"
                           << "Month and Agenda";
    QTest::addRow("quarter") << "quarter"
                             << "";
    QTest::addRow("year") << "year"
                          << "Year";
}

// The view menu in the bar ticks the mode the window shows, never one the week is not, shows every
// row whole, and a mode picked there shows at once.
void tst_WideLayout::viewMenuFollowsTheScope()
{
    QFETCH(QString, scope);
    QFETCH(QString, ticked);
    HomeWorld world;
    TesselCalendarMenu::openAppSettings() = [] {};
    WideWindow w(world.makeStore(), QSize(1400, 900));
    QVERIFY(QTest::qWaitForWindowExposed(&w.window, tessel::test::mustComeMs));
    w.state().setWideView(scope);
    auto *menu = w.window.findChild<ViewMenu *>();
    QVERIFY(menu && menu->isVisible());
    const auto open = [menu]() -> CMList * {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rect().center());
        return QTest::qWaitFor([menu] { return menu->list() != nullptr; }, tessel::test::mustComeMs)
                   ? menu->list()
                   : nullptr;
    };
    CMList *list = open();
    QVERIFY(list);
    QStringList checked;
    for (const CMItem &row : list->sections().first())
        if (row.checked) checked.append(row.title);
    QCOMPARE(checked, ticked.isEmpty() ? QStringList() : QStringList{ticked});
    for (const CMItem &row : list->flat())
        QCOMPARE(list->shownTitle(row.id), row.title);

    // Picking the year shows the year, and the menu ticks it.
    const QString pick = QStringLiteral("Year");
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(pick).center());
    QTRY_COMPARE(w.state().wideView(), QStringLiteral("year"));
    QTRY_COMPARE(w.state().mode(), QStringLiteral("year"));
    QTRY_VERIFY(w.wide().main()->yearView());
    QTRY_VERIFY(!menu->isOpen());
    list = open();
    QVERIFY(list);
    QVERIFY(list->flat().at(2).checked);
    QVERIFY(!list->flat().at(1).checked);
    menu->setOpen(false);
    TesselCalendarMenu::openAppSettings() = {};
    Defaults::standard().remove(QString::fromLatin1(HomeState::modeKey));
}

QTEST_MAIN(tst_WideLayout)
#include "tst_WideLayout.moc"
