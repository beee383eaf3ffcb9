/*
 * Drives a real home view window with keys sent by the external xdotool program and checks how the
 * wide layout answers: which content fills the main column, whether the sidebar and its entry
 * panel exist, and where typed keys end up. Each test makes a HomeWorld, opens a WideKeyWindow on
 * its store, and waits for that window to become active before typing, because the keys go to
 * whichever window has the focus. The window is declared after the world, so it is destroyed
 * first.
 */
#include "calendar/entry/QuickEntryPanel.h"
#include "calendar/grids/LandscapeGrid.h"
#include "calendar/grids/MonthBoard.h"
#include "calendar/grids/YearView.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/WideLayout.h"
#include "calendar/home/WideMain.h"
#include "calendar/shell/BarSearchField.h"
#include "calendar/shell/WideBar.h"
#include "calendar/shell/WideSidebar.h"
#include "calendar/understanding/MorningBriefCard.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>

using namespace tessel;
using namespace tessel::calendar;
using test::HomeWorld;

namespace {
void typeKeys(const QString &keys)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    // execute() blocks until xdotool exits without running this process's event loop, so the key
    // events are handled only during this wait.
    QTest::qWait(150);
}

// A shown, active top-level window filled by a home view.
struct WideKeyWindow
{
    WideKeyWindow(CalendarStore &store, QSize size)
    {
        // The walkthrough opens by itself on a first launch given only "app", hence the extra
        // argument.
        HomeView::setLaunchArgumentsForTests(QStringList{QStringLiteral("app"), QStringLiteral("-noTour")});
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        home = new HomeView(store, &window);
        column->addWidget(home);
        window.resize(size);
        window.show();
        window.activateWindow();
    }
    // Launch arguments and defaults outlive the window, so both are reset here; otherwise the
    // scope or sidebar choice of one test could reach the next.
    ~WideKeyWindow()
    {
        HomeView::setLaunchArgumentsForTests(std::nullopt);
        for (const char *key : {HomeState::wideViewKey, HomeState::sidebarKey})
            Defaults::standard().remove(QString::fromLatin1(key));
    }
    QWidget window;
    // Owned by `window`, which becomes its parent, so it is not deleted here.
    HomeView *home;
};
} // namespace

class gui_WideLayout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void scopeKeysShowTheirContent();
    void newEventKeyOpensTheSidebarEntry();
    void searchKeyFocusesTheBarField();
};

void gui_WideLayout::scopeKeysShowTheirContent()
{
    HomeWorld world;
    WideKeyWindow w(world.makeStore(), QSize(1400, 900));
    QVERIFY(QTest::qWaitForWindowActive(&w.window, 60000));
    w.home->setFocus();
    WideMain *main = w.home->wideLayout()->main();
    struct Step
    {
        const char *keys;
        const char *scope;
    };
    // Week comes last so that its key has to bring it back from year; checked first, it could pass
    // merely because the view opened on it.
    for (const Step step : {Step{"ctrl+1", "day"}, Step{"ctrl+3", "month"}, Step{"ctrl+4", "quarter"},
                            Step{"ctrl+5", "year"}, Step{"ctrl+2", "week"}}) {
        typeKeys(QString::fromLatin1(step.keys));
        QTRY_COMPARE(main->scope(), QString::fromLatin1(step.scope));
        QCOMPARE(w.home->state().wideView(), QString::fromLatin1(step.scope));
        QVERIFY(main->content()->isVisible());
        // In a window 1400 wide this leaves less than 500 for the sidebar and whatever else stands
        // beside the content.
        QVERIFY(main->content()->width() > 900);
        // Exactly one of the contents stands in the column.
        const int shown =
            int(main->grid() != nullptr) + int(main->board() != nullptr) + int(main->yearView() != nullptr);
        QCOMPARE(shown, 1);
    }
    // The arrows page the month board a month at a time.
    typeKeys(QStringLiteral("ctrl+3"));
    // The board exists only once the month scope is up, so this wait must come before board() is
    // used.
    QTRY_COMPARE(main->scope(), QStringLiteral("month"));
    typeKeys(QStringLiteral("Right"));
    // Today is 11 March 2026 in this world; one page on, the board reports the first of the month,
    // 1 April, not 11 April.
    QTRY_COMPARE(main->board()->focus(), QDate(2026, 4, 1));
}

void gui_WideLayout::newEventKeyOpensTheSidebarEntry()
{
    HomeWorld world;
    // Stored before the window is made, so that the view opens without a sidebar and Ctrl+N has to
    // bring it.
    Defaults::standard().setValue(QString::fromLatin1(HomeState::sidebarKey), false);
    WideKeyWindow w(world.makeStore(), QSize(1400, 900));
    QVERIFY(QTest::qWaitForWindowActive(&w.window, 60000));
    w.home->setFocus();
    WideLayout *wide = w.home->wideLayout();
    QVERIFY(!wide->sidebar());
    typeKeys(QStringLiteral("ctrl+n"));
    // sidebar() is null while the sidebar is away, so it is asked for anew after each toggle
    // instead of being kept in a variable.
    QTRY_VERIFY(wide->sidebar() && wide->sidebar()->isVisible());
    QVERIFY(wide->sidebar()->width() >= WideLayout::minSidebar);
    QuickEntryPanel *entry = wide->sidebar()->quickEntry();
    QTRY_VERIFY(entry && entry->isVisible());
    QVERIFY(entry->geometry().top() < wide->sidebar()->height() / 2);
    // The panel takes the keys where it can hold them.
    if (entry->focusPolicy() != Qt::NoFocus || entry->focusProxy())
        QTRY_VERIFY(entry->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == entry);
    // Ctrl+Alt+S puts the sidebar and its panel away, and brings the sidebar back closed.
    typeKeys(QStringLiteral("ctrl+alt+s"));
    QTRY_VERIFY(!wide->sidebar());
    QCOMPARE(wide->bar()->mapTo(wide, QPoint(0, 0)).x(), 0);
    typeKeys(QStringLiteral("ctrl+alt+s"));
    QTRY_VERIFY(wide->sidebar() && wide->sidebar()->isVisible());
    QVERIFY(!wide->sidebar()->quickEntry());
    // One pixel lies between the two: a sidebar 300 wide puts the bar at x = 301.
    QCOMPARE(wide->bar()->mapTo(wide, QPoint(0, 0)).x(), wide->sidebar()->width() + 1);
}

void gui_WideLayout::searchKeyFocusesTheBarField()
{
    HomeWorld world;
    WideKeyWindow w(world.makeStore(), QSize(1400, 900));
    QVERIFY(QTest::qWaitForWindowActive(&w.window, 60000));
    w.home->setFocus();
    WideBar *bar = w.home->wideLayout()->bar();
    // At this width the search must be a field; the checks below type straight into it.
    QVERIFY(!bar->searchAsButton());
    typeKeys(QStringLiteral("ctrl+f"));
    QTRY_VERIFY(bar->searchFocused());
    // Typed letters go to the field, and the arrows then move in it, not the dates.
    const QDateTime focus = w.home->state().focus();
    typeKeys(QStringLiteral("p"));
    typeKeys(QStringLiteral("Left"));
    QCOMPARE(bar->query(), QStringLiteral("p"));
    // With the focus outside the field an arrow pages the dates, as Right does on the month board,
    // so an unchanged focus shows that the field took Left.
    QCOMPARE(w.home->state().focus(), focus);
}

QTEST_MAIN(gui_WideLayout)
#include "gui_WideLayout.moc"
