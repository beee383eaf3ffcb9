/*
 * Shows a real HomeView at chosen window sizes and checks the narrow layout's header, month grid,
 * day strip and bottom bar, along with the window commands and the scopes of the wide layout. Each
 * test that shows a view builds a HomeWorld first, since the view stands on its store, and then a
 * ShownHome, which swaps process-wide settings for the view's lifetime and puts them back. The
 * size decides what is seen: 420 by 860 is narrow, 800 by 470 narrow and short, 1400 by 900 wide.
 * Tests act on a widget and read HomeState, or the other way round, and use world.counted() to see
 * which action ran.
 */
#include "calendar/grids/LandscapeGrid.h"
#include "calendar/grids/MonthGrid.h"
#include "calendar/home/ActionPill.h"
#include "calendar/home/AgendaList.h"
#include "calendar/home/BottomBar.h"
#include "calendar/home/DayCell.h"
#include "calendar/home/DayStrip.h"
#include "calendar/home/HomeButton.h"
#include "calendar/home/HomeSheets.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/PillButton.h"
#include "calendar/home/PortraitHeader.h"
#include "calendar/home/SetPicker.h"
#include "calendar/home/ViewMenu.h"
#include "calendar/home/WideLayout.h"
#include "calendar/home/WideMain.h"
#include "calendar/look/Format.h"
#include "calendar/shell/TesselCalendarMenu.h"
#include "platform/Defaults.h"
#include "platform/NetworkPath.h"
#include "platform/Spring.h"

#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeWorld;

namespace {
// A home view at a size, shown, with no launch switches and every sheet an empty panel.
struct ShownHome
{
    // Arguments and sheet makers are process-wide, so both are replaced before the view is built,
    // and the view is exposed before a test touches it. Checks on isVisible() need that, because a
    // child of an unshown window is never visible.
    ShownHome(CalendarStore &store, QSize size)
    {
        HomeView::setLaunchArgumentsForTests(QStringList{QStringLiteral("app"), QStringLiteral("-noTour")});
        for (int i = 0; i < 6; ++i)
            HomeSheets::setMakerForTests(HomeSheets::Slot(i),
                                         [](const std::function<void()> &) { return new QWidget; });
        view = std::make_unique<HomeView>(store);
        view->resize(size);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get(), tessel::test::mustComeMs));
    }
    ~ShownHome()
    {
        view.reset();
        for (int i = 0; i < 6; ++i)
            HomeSheets::setMakerForTests(HomeSheets::Slot(i), {});
        HomeView::setLaunchArgumentsForTests(std::nullopt);
        // Modes and scopes are saved as they are set, so a test that ends in the year mode, or one
        // that wrote a wide scope, would otherwise hand it to the next view.
        for (const char *key : {HomeState::modeKey, HomeState::wideViewKey, HomeState::sidebarKey})
            Defaults::standard().remove(QString::fromLatin1(key));
    }
    std::unique_ptr<HomeView> view;
};
} // namespace

class tst_HomePortrait : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void yearSpans_data();
    void yearSpans();
    void headerTitleAndButtons();
    void headerButtonsTakeReturnAndSpace_data();
    void headerButtonsTakeReturnAndSpace();
    void offlineMark();
    void monthGridSteps();
    void headerNamesTheStripsMonthAfterPaging_data();
    void headerNamesTheStripsMonthAfterPaging();
    void shortViewTakesSmallGridCells();
    void bottomBarActions();
    void nowCapsuleFollowsTheNowLine();
    void nowCapsuleRidesInTheRowOfAShortView();
    void fadeLetsClicksThrough();
    void windowCommands_data();
    void windowCommands();
    void wideScopes_data();
    void wideScopes();
};

void tst_HomePortrait::yearSpans_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("span");
    // The span is twelve months from today's month on. From January they end in December of the
    // same year, so one year is named; from February 2026 they end in January 2027, and from
    // December 2026 in November 2027, so two are.
    QTest::addRow("January") << QDate(2026, 1, 20) << "2026";
    QTest::addRow("February") << QDate(2026, 2, 1) << "2026 to 2027";
    QTest::addRow("December") << QDate(2026, 12, 31) << "2026 to 2027";
}

void tst_HomePortrait::yearSpans()
{
    QFETCH(QDate, today);
    QFETCH(QString, span);
    QCOMPARE(PortraitHeader::yearSpan(today), span);
}

void tst_HomePortrait::headerTitleAndButtons()
{
    HomeWorld world;
    ShownHome home(world.makeStore(), QSize(420, 860));
    HomeView &view = *home.view;
    PortraitHeader *header = view.header();
    QVERIFY(header);
    QCOMPARE(header->titleText(), QStringLiteral("March 2026"));
    // The second run carries its own leading space, so the title is the two runs put together with
    // nothing between them.
    QCOMPARE(header->secondRun(), QStringLiteral(" 2026"));
    QCOMPARE(header->titleButton()->accessibleName(), QStringLiteral("March 2026"));
    // The grid paged to another month names it; a tap on the title brings it back.
    view.state().setGridMonth(berlin(2026, 5, 1));
    QCOMPARE(header->titleText(), QStringLiteral("May 2026"));
    header->titleButton()->click();
    QVERIFY(!view.state().gridMonth());
    QCOMPARE(header->titleText(), QStringLiteral("March 2026"));
    // The today button shows today's day also while another day is focused, and counts its tap.
    view.state().pick(berlin(2026, 3, 20));
    QCOMPARE(header->todayButton()->accessibleName(), QStringLiteral("Go to today"));
    // The corner pixel of the button's rectangle is outside the part that takes clicks, so nothing
    // is counted here. The click() further down goes round the position and does act.
    QTest::mouseClick(header->todayButton(), Qt::LeftButton, {}, QPoint(1, 1));
    QVERIFY(!world.counted().endsWith(QStringLiteral("agenda.today")));
    header->todayButton()->click();
    QCOMPARE(world.counted().last(), QStringLiteral("agenda.today"));
    QVERIFY(view.state().calendar().sameDay(view.state().focus(), world.now));
    // Nothing waits: no invitations button.
    QVERIFY(header->invitesButton()->isHidden());
    // The year mode titles the span of its twelve months.
    view.state().setMode(QStringLiteral("year"));
    QCOMPARE(view.header()->titleText(), QStringLiteral("2026 to 2027"));
    // There is no month name to set apart in the year mode, so the first run is empty.
    QCOMPARE(view.header()->firstRun(), QString());
}

void tst_HomePortrait::headerButtonsTakeReturnAndSpace_data()
{
    QTest::addColumn<bool>("title");
    QTest::addColumn<int>("key");
    QTest::addRow("title, Return") << true << int(Qt::Key_Return);
    QTest::addRow("title, Enter") << true << int(Qt::Key_Enter);
    QTest::addRow("title, Space") << true << int(Qt::Key_Space);
    QTest::addRow("today, Return") << false << int(Qt::Key_Return);
    QTest::addRow("today, Space") << false << int(Qt::Key_Space);
}

// The header's buttons, reached by Tab, act on Return and Enter as on Space: the title brings the month
// grid back to the focused month, the today button goes to today.
void tst_HomePortrait::headerButtonsTakeReturnAndSpace()
{
    QFETCH(bool, title);
    QFETCH(int, key);
    HomeWorld world;
    ShownHome home(world.makeStore(), QSize(420, 860));
    HomeView &view = *home.view;
    PortraitHeader *header = view.header();
    QVERIFY(header);
    // The focus goes to 20 March before the grid is paged to July, so the title names July until
    // the key is pressed. Today is also in March, which is why the title's branch checks the focus
    // date as well as the title text.
    view.state().pick(berlin(2026, 3, 20));
    view.state().setGridMonth(berlin(2026, 7, 1));
    QCOMPARE(header->titleText(), QStringLiteral("July 2026"));
    QAbstractButton *button = title ? header->titleButton() : header->todayButton();
    // The key goes straight to the button, so the test does not depend on the Tab order.
    QTest::keyClick(button, Qt::Key(key));
    if (title) {
        QVERIFY(!view.state().gridMonth());
        QCOMPARE(header->titleText(), QStringLiteral("March 2026"));
        // The title only drops the paged month and leaves the focus on the 20th; the today button,
        // in the other branch, moves the focus.
        QCOMPARE(view.state().focus().date(), QDate(2026, 3, 20));
    } else {
        QVERIFY(view.state().calendar().sameDay(view.state().focus(), world.now));
        QCOMPARE(world.counted().last(), QStringLiteral("agenda.today"));
    }
}

void tst_HomePortrait::offlineMark()
{
    HomeWorld world;
    CalendarStore &store = world.makeStore();
    ShownHome home(store, QSize(420, 860));
    QWidget *mark = home.view->header()->offlineMark();
    QVERIFY(mark->isHidden());
    // The store keeps its NetworkPath as a child object. Emitting that object's signal by hand
    // takes the store offline without touching the computer's real connection.
    emit store.findChild<NetworkPath *>()->satisfiedChanged(false);
    QVERIFY(store.offline());
    QVERIFY(mark->isVisible());
    QCOMPARE(mark->accessibleName(), QStringLiteral("Offline: showing the events this computer has saved"));
    // It sits right of the title, inside the header.
    QVERIFY(mark->geometry().left() > home.view->header()->titleButton()->geometry().left());
    QVERIFY(home.view->header()->rect().contains(mark->geometry()));
}

void tst_HomePortrait::monthGridSteps()
{
    HomeWorld world;
    // Set before the view is made, so it opens on the last day of a long month. April has no 31st,
    // and a step that carried the day along could run over into May.
    world.now = berlin(2026, 3, 31, 10);
    ShownHome home(world.makeStore(), QSize(420, 860));
    HomeView &view = *home.view;
    QVERIFY(view.monthGrid());
    QCOMPARE(view.monthGrid()->first().month(), 3);
    QVERIFY(view.monthGrid()->geometry().bottom() < view.agenda()->geometry().top());
    // A step from the 31st lands in the next month, not the one after.
    QCOMPARE(view.monthGrid()->first(), QDate(2026, 3, 1));
    view.state().stepGridMonth(1);
    // The paged month is held as its first day, whatever day the focus is on.
    QCOMPARE(view.state().gridMonth()->date(), QDate(2026, 4, 1));
    QCOMPARE(world.counted().last(), QStringLiteral("grid.month"));
    // The grid shows the paged month and the header names it.
    QVERIFY(view.monthGrid()->first() > QDate(2026, 3, 1));
    QCOMPARE(view.header()->titleText(), QStringLiteral("April 2026"));
    // Steps count from the paged month, not from the focus: two back from April is February, where
    // two back from March would be January.
    view.state().stepGridMonth(-2);
    QCOMPARE(view.state().gridMonth()->date(), QDate(2026, 2, 1));
}

void tst_HomePortrait::headerNamesTheStripsMonthAfterPaging_data()
{
    QTest::addColumn<QList<int>>("pages");
    QTest::addColumn<QString>("paged");
    // The pages count from March 2026, the month of the test's clock. Seven ahead is October; ten
    // ahead is January 2027 and three back from there is October again; two back is January.
    QTest::addRow("ahead") << QList<int>{1, 1, 1, 1, 1, 1, 1} << "October 2026";
    QTest::addRow("far ahead and back")
        << QList<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1, -1, -1} << "October 2026";
    QTest::addRow("back") << QList<int>{-1, -1} << "January 2026";
}

// The month grid of Month and Agenda paged by its own steps (a swipe's), then the day strip chosen: the
// header names the month of the strip's days, not the month paged before.
void tst_HomePortrait::headerNamesTheStripsMonthAfterPaging()
{
    QFETCH(QList<int>, pages);
    QFETCH(QString, paged);
    HomeWorld world;
    // Small in both directions, yet still the layout with the header, the month grid and the day
    // strip.
    ShownHome home(world.makeStore(), QSize(683, 356));
    HomeView &view = *home.view;
    QCOMPARE(view.state().mode(), QString::fromLatin1(HomeState::agendaMode));
    for (const int step : std::as_const(pages)) {
        QVERIFY(view.monthGrid());
        // Steps the grid widget itself rather than calling stepGridMonth on the state, so the way
        // from the grid to the state and on to the header is covered too.
        view.monthGrid()->stepMonth(step);
    }
    QCOMPARE(view.header()->titleText(), paged);
    // The grid shows that month.
    QDate shown;
    // The first row can begin with days of the month before: 1 October 2026 is a Thursday, so days
    // of September come first. The first cell marked inMonth is the one that names the grid's
    // month.
    for (const MonthDayCell &cell : view.monthGrid()->cells().first())
        if (cell.inMonth && !shown.isValid()) shown = cell.day;
    QVERIFY(shown.isValid());
    QCOMPARE(Format::month(shown) + QLatin1Char(' ') + Format::year(shown), paged);

    view.state().setMode(QString::fromLatin1(HomeState::stripMode));
    QVERIFY(view.strip());
    // The strip has no position until it has settled on a day, so this waits for one before using
    // it as the key of a cell.
    QTRY_VERIFY(view.strip()->position().has_value());
    const DayCell *middle = view.strip()->cell(*view.strip()->position());
    QVERIFY(middle);
    // Paging never moved the focus, so the strip opens on today, and the header has to leave the
    // paged month for March.
    QCOMPARE(middle->day().date(), world.now.date());
    QCOMPARE(view.header()->titleText(), QStringLiteral("March 2026"));
    QCOMPARE(view.header()->titleButton()->accessibleName(), QStringLiteral("March 2026"));

    // A day picked on the strip, then Month and Agenda again: the month grid and the header show the
    // picked day's month, not the one paged before.
    const QDateTime picked = berlin(2026, 3, 16);
    // The strip makes its cells near its view as it moves to the focused day.
    const QString key = view.state().calendar().key(picked);
    // Both parts are needed: the cell may not exist yet, or may exist without being shown, and the
    // click below needs one that is on screen.
    QTRY_VERIFY(view.strip()->cell(key) && view.strip()->cell(key)->isVisible());
    DayCell *cell = view.strip()->cell(key);
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    QCOMPARE(view.state().focus().date(), picked.date());
    view.state().setMode(QString::fromLatin1(HomeState::agendaMode));
    QTRY_VERIFY(view.monthGrid());
    QCOMPARE(view.header()->titleText(), QStringLiteral("March 2026"));
    QVERIFY(!view.state().gridMonth());
    bool shows = false;
    // Looks for the picked date in a cell marked inMonth, so the grid must have March as its own
    // month and not merely show the date at the edge of another.
    for (const QList<MonthDayCell> &week : view.monthGrid()->cells())
        for (const MonthDayCell &day : week)
            shows = shows || (day.day == picked.date() && day.inMonth);
    QVERIFY(shows);
}

void tst_HomePortrait::shortViewTakesSmallGridCells()
{
    // A short window (a 1000-pixel screen at twice the scale) keeps the agenda a usable height under
    // the month grid: the grid takes small cells below 760 points and its usual ones above.
    HomeWorld world;
    // The height of 470 is below the limit and the 900 used further down is above it, so the same
    // grid is seen with small cells, with usual ones and with small ones again.
    world.now = berlin(2026, 3, 18, 10);
    ShownHome home(world.makeStore(), QSize(800, 470));
    HomeView &view = *home.view;
    QVERIFY(view.monthGrid());
    QCOMPARE(view.monthGrid()->rowMin(), double(HomeState::shortRowMin));
    // Kept for the last check: after growing and shrinking back, the agenda must have exactly the
    // height it had at first.
    const int agendaShort = view.agenda()->height();
    QVERIFY2(agendaShort >= 160, qPrintable(QString::number(agendaShort)));
    QVERIFY(view.monthGrid()->geometry().bottom() < view.agenda()->geometry().top());

    view.resize(800, 900);
    // The new row height need not be there as soon as resize() returns, so each size is waited
    // for.
    QTRY_COMPARE_WITH_TIMEOUT(view.monthGrid()->rowMin(), MonthGrid::defaultRowMin, 20000);
    view.resize(800, 470);
    QTRY_COMPARE_WITH_TIMEOUT(view.monthGrid()->rowMin(), double(HomeState::shortRowMin), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(view.agenda()->height(), agendaShort, 20000);
}

void tst_HomePortrait::bottomBarActions()
{
    HomeWorld world;
    ShownHome home(world.makeStore(), QSize(420, 860));
    HomeView &view = *home.view;
    BottomBar *bar = view.bottomBar();
    QVERIFY(bar);
    ActionPill *pill = bar->pill();
    QCOMPARE(pill->button(0)->accessibleName(), QStringLiteral("Ask AI"));
    QCOMPARE(pill->button(1)->accessibleName(), QStringLiteral("Search"));
    QCOMPARE(pill->button(2)->accessibleName(), QStringLiteral("Add an event"));
    QCOMPARE(pill->button(1)->size(), QSize(46, 50));
    // Taken before the clicks, so that mid(counted) gives only the names they add. Opening Ask AI
    // adds none and opening the search adds exactly one.
    const qsizetype counted = world.counted().size();
    QTest::mouseClick(pill->button(0), Qt::LeftButton);
    QCOMPARE(view.state().sheet(), std::optional<HomeState::Sheet>(HomeState::Sheet::ask));
    QCOMPARE(world.counted().size(), counted);
    QTest::mouseClick(pill->button(1), Qt::LeftButton);
    QCOMPARE(view.state().sheet(), std::optional<HomeState::Sheet>(HomeState::Sheet::search));
    QCOMPARE(world.counted().mid(counted), QStringList{"search.open"});
    // Add an event opens the new-event sheet on the focused day, not today.
    view.state().pick(berlin(2026, 3, 20, 12));
    QTest::mouseClick(pill->button(2), Qt::LeftButton);
    QVERIFY(view.state().adding());
    QVERIFY(view.state().calendar().sameDay(view.state().adding()->day, berlin(2026, 3, 20)));
    QCOMPARE(view.state().adding()->text, QString());
    QVERIFY(view.sheets().shown(HomeSheets::Slot::adding));
    // The row: view menu, set picker, pill, on one line inside the window.
    QCOMPARE(bar->viewMenu()->accessibleName(), QStringLiteral("Views and settings"));
    QCOMPARE(bar->setPicker()->accessibleName(), QStringLiteral("Calendar set, All Calendars"));
    QCOMPARE(bar->setPicker()->qaID(), std::optional<QString>(QStringLiteral("sets")));
    QCOMPARE(bar->viewMenu()->qaID(), std::optional<QString>(QStringLiteral("view")));
    const QRect set = bar->setPicker()->geometry();
    // The touch faces keep 12 points around their capsules for the shadow.
    QCOMPARE((set.left() + 12) - (bar->viewMenu()->geometry().right() + 1 - 12), BottomBar::spacing);
    // The pill has shadow room of its own on the left, so its visible edge begins that much
    // further in than its geometry.
    QVERIFY(set.right() - 12 < pill->geometry().left() + ActionPill::shadowRoom);
    QVERIFY(pill->geometry().right() <= view.width());
    // A click on the view menu counts "view.menu".
    QTest::mouseClick(bar->viewMenu(), Qt::LeftButton);
    QCOMPARE(world.counted().last(), QStringLiteral("view.menu"));
}

void tst_HomePortrait::nowCapsuleFollowsTheNowLine()
{
    HomeWorld world;
    // Made before the view, so the view's springs are stepped from their first frame, and
    // destroyed after it.
    Spring::Stepped frames;
    ShownHome home(world.makeStore(), QSize(420, 860));
    BottomBar *bar = home.view->bottomBar();
    HomeButton *now = bar->nowCapsule();
    QCOMPARE(now->accessibleName(), QStringLiteral("Back to now"));
    QCOMPARE(now->text(), QStringLiteral("Now"));
    // Starts from a view where the line is visible and lets the motion run out, because the
    // capsule must be really hidden, not just on its way out.
    home.view->state().setNowVisible(true);
    Spring::stepUntilIdle();
    QVERIFY(!bar->nowShown());
    QVERIFY(now->isHidden());
    home.view->state().setNowVisible(false);
    // nowShown() changes at once, before a single frame; the capsule's geometry follows as the
    // spring is stepped.
    QVERIFY(bar->nowShown());
    // It grows from its centre.
    Spring::step(3);
    const QRect growing = now->geometry();
    Spring::stepUntilIdle();
    QVERIFY(now->isVisible());
    QVERIFY(growing.width() < now->width());
    // A QRect's centre is in whole pixels, so it can shift by one as the width changes between odd
    // and even.
    QVERIFY(qAbs(growing.center().x() - now->geometry().center().x()) <= 1);
    QCOMPARE(now->height(), 44);
    // The 12 is the shadow room at the top of the menu's widget. With that widget's top at 100 its
    // capsule starts at 112, so the Now capsule may reach down to 111.
    QVERIFY(now->geometry().bottom() < bar->viewMenu()->geometry().top() + 12);
    now->click();
    QCOMPARE(world.counted().last(), QStringLiteral("agenda.today"));
}

void tst_HomePortrait::nowCapsuleRidesInTheRowOfAShortView()
{
    // On a short view the capsule covers none of the agenda: it sits in the bar's row, between the
    // set picker and the action pill; a taller view puts it back above the row.
    HomeWorld world;
    Spring::Stepped frames;
    // A height of 470 is short enough to move the capsule down into the row.
    ShownHome home(world.makeStore(), QSize(800, 470));
    BottomBar *bar = home.view->bottomBar();
    HomeButton *now = bar->nowCapsule();
    home.view->state().setNowVisible(false);
    Spring::stepUntilIdle();
    QVERIFY(now->isVisible());
    const QRect row = bar->viewMenu()->geometry();
    QVERIFY2(now->geometry().top() >= row.top() && now->geometry().bottom() <= row.bottom(),
             qPrintable(QStringLiteral("capsule %1..%2, row %3..%4")
                            .arg(now->geometry().top())
                            .arg(now->geometry().bottom())
                            .arg(row.top())
                            .arg(row.bottom())));
    // The pill's rectangle is trimmed by its shadow room on the left, so the capsule may lie over
    // the shadow but not over the pill.
    QVERIFY(!now->geometry().intersects(bar->pill()->geometry().adjusted(ActionPill::shadowRoom, 0, 0, 0)));
    QVERIFY(now->geometry().left() > bar->setPicker()->geometry().left());
    const QRect agenda = home.view->agenda()->geometry();
    // geometry() is relative to the capsule's parent, so its top is mapped to the view before it
    // is compared with the agenda's. It must lie in the lower half of the agenda.
    QVERIFY(now->mapTo(home.view.get(), QPoint(0, 0)).y() > agenda.top() + agenda.height() / 2);
    // The fade above the row is short too: the agenda shows down to just above the row.
    QCOMPARE(bar->fade()->height(), BottomBar::shortFadeHeight);

    home.view->resize(800, 900);
    // Growing the same window moves the capsule back above the row, and the fade takes its usual
    // height again.
    QTRY_VERIFY_WITH_TIMEOUT(now->geometry().bottom() < bar->viewMenu()->geometry().top() + 12, 20000);
    QCOMPARE(bar->fade()->height(), BottomBar::fadeHeight);
}

void tst_HomePortrait::fadeLetsClicksThrough()
{
    HomeWorld world;
    ShownHome home(world.makeStore(), QSize(420, 860));
    BottomBar *bar = home.view->bottomBar();
    QVERIFY(bar->fade());
    QCOMPARE(bar->fade()->height(), BottomBar::fadeHeight);
    QVERIFY(bar->fade()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Above the row, the bar takes nothing: what lies there is the agenda.
    const QPoint above = bar->mapTo(home.view.get(), QPoint(bar->width() / 2, 20));
    // childAt passes over widgets that are transparent for mouse events, as a real click does, so
    // the widget it finds is the one a click there would reach.
    QWidget *hit = home.view->childAt(above);
    QVERIFY(hit);
    QVERIFY(hit != bar && hit != bar->fade());
    // The point may fall on the agenda itself or on something inside it; isAncestorOf does not
    // count a widget as its own ancestor, so both are asked.
    QVERIFY(home.view->agenda()->isAncestorOf(hit) || hit == static_cast<QWidget *>(home.view->agenda()));
}

void tst_HomePortrait::windowCommands_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<TesselCommand>("command");
    // A short code that windowCommands takes apart: "sheet search" gives the sheet name from its
    // seventh character on and "mode year" the mode from its sixth, while "today", "sets 1",
    // "adding" and "entry" are whole cases.
    QTest::addColumn<QString>("expect");
    for (const QSize size : {QSize(420, 860), QSize(1400, 900)}) {
        // The 900 only chooses the row's name; which layout appears is up to the view.
        const QString w = size.width() > 900 ? QStringLiteral("wide ") : QStringLiteral("portrait ");
        QTest::addRow("%s", qPrintable(w + "today")) << size << TesselCommand::today << "today";
        QTest::addRow("%s", qPrintable(w + "search")) << size << TesselCommand::search << "sheet search";
        QTest::addRow("%s", qPrintable(w + "settings"))
            << size << TesselCommand::settings << "sheet settings";
        QTest::addRow("%s", qPrintable(w + "ask")) << size << TesselCommand::ask << "sheet ask";
        QTest::addRow("%s", qPrintable(w + "year")) << size << TesselCommand::year << "mode year";
        QTest::addRow("%s", qPrintable(w + "duzeradez"))
            << size << TesselCommand::duzeradez << "mode duzeradez";
        QTest::addRow("%s", qPrintable(w + "prefs")) << size << TesselCommand::prefs << "sets 1";
    }
    // A new event is the one command whose result depends on the layout, so it has a row of its
    // own for each size.
    QTest::addRow("portrait new event") << QSize(420, 860) << TesselCommand::newEvent << "adding";
    QTest::addRow("wide new event") << QSize(1400, 900) << TesselCommand::newEvent << "entry";
}

void tst_HomePortrait::windowCommands()
{
    QFETCH(QSize, size);
    QFETCH(TesselCommand, command);
    QFETCH(QString, expect);
    HomeWorld world;
    ShownHome home(world.makeStore(), size);
    HomeState &state = home.view->state();
    // Leftover search text that the search command has to clear.
    state.setSearchSeed(QStringLiteral("old"));
    // Off today, so the today command has somewhere to move from and a new event can show that it
    // takes the focused day.
    state.pick(berlin(2026, 3, 20));
    // One saved set, in place before the command is sent, for the "sets 1" rows to find in the
    // state.
    CalendarSets::setSaved({{"A", "Work", {}}});
    TesselCommandBus::send(command);
    if (expect == QLatin1String("today")) {
        QVERIFY(state.calendar().sameDay(state.focus(), world.now));
        QCOMPARE(world.counted().last(), QStringLiteral("agenda.today"));
    } else if (expect.startsWith(QLatin1String("sheet "))) {
        QCOMPARE(state.sheet(), HomeState::sheetFromRaw(expect.mid(6)));
        if (command == TesselCommand::search) QCOMPARE(state.searchSeed(), QString());
    } else if (expect.startsWith(QLatin1String("mode "))) {
        QCOMPARE(state.mode(), expect.mid(5));
        QCOMPARE(world.counted().last(), QStringLiteral("view.") + expect.mid(5));
    } else if (expect == QLatin1String("sets 1")) {
        QCOMPARE(state.sets().size(), 1);
    } else if (expect == QLatin1String("adding")) {
        QVERIFY(state.calendar().sameDay(state.adding()->day, berlin(2026, 3, 20)));
    } else {
        // In the wide layout a new event is typed in the sidebar, so the sidebar and its entry
        // open and adding() stays empty.
        QVERIFY(state.sidebarShown());
        QVERIFY(state.entryOpen());
        QVERIFY(!state.adding());
    }
    // The sets are saved outside the view, so they are emptied here before the next row runs.
    CalendarSets::setSaved({});
    // Anything else posted changes nothing.
    const QList<TesselCommand> heard = home.view->heard();
    // Both values go over the same bus but hold an int and a string, not a TesselCommand. Even the
    // text "Today" is not taken for the command, and the list of commands heard stays as it was.
    TesselCommandBus::shared().post(QVariant(42));
    TesselCommandBus::shared().post(QStringLiteral("Today"));
    QCOMPARE(home.view->heard(), heard);
}

void tst_HomePortrait::wideScopes_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<bool>("grid");
    QTest::addRow("week") << "week" << true;
    QTest::addRow("day") << "day" << true;
    // A scope that is not known is shown as a week, which has a time grid; the month row is the
    // one without it.
    QTest::addRow("odd") << "fortnight" << true;
    QTest::addRow("month") << "month" << false;
}

void tst_HomePortrait::wideScopes()
{
    QFETCH(QString, scope);
    QFETCH(bool, grid);
    HomeWorld world;
    // Written before the view is made, so it opens in this scope. ShownHome removes the key again
    // when it goes.
    Defaults::standard().setValue(QString::fromLatin1(HomeState::wideViewKey), scope);
    ShownHome home(world.makeStore(), QSize(1400, 900));
    QCOMPARE(home.view->shownLayout(), HomeLayout::Kind::wide);
    QVERIFY(home.view->wideLayout());
    QCOMPARE(home.view->wideLayout()->main()->grid() != nullptr, grid);
    // The bottom bar belongs to the narrow layout and is null here, which is why the narrow tests
    // may use it only at their own sizes.
    QVERIFY(!home.view->bottomBar());
}

QTEST_MAIN(tst_HomePortrait)
#include "tst_HomePortrait.moc"
