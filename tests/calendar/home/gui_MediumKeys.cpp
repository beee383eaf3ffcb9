/*
 * Checks the keys of the home view's medium layout with real presses from xdotool: Ctrl with a
 * digit and bare digits for the scope, Ctrl+F for search and Ctrl+T for today. Each test waits for
 * the window to be active and for the medium layout to exist, then focuses the view and presses.
 * The scope is read from the state's `wideView()`, and the world's counters show that a press
 * acted once. The window's overrides are shared by the whole process, so two such windows must not
 * overlap.
 */
#include "calendar/entry/QuickEntryPanel.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/MediumBar.h"
#include "calendar/home/MediumLayout.h"
#include "calendar/home/MediumPill.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/shell/WideSidebar.h"
#include "calendar/understanding/MorningBriefCard.h"
#include "platform/Defaults.h"
#include "platform/MotionPreference.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeWorld;

namespace {
// The press goes to the window with the keyboard focus; the wait runs the event loop so that it is
// handled before the caller goes on.
void pressMediumKeys(const QString &keys)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    QTest::qWait(150);
}

// An active window filled by a home view in its medium layout.
struct MediumKeyWindow
{
    explicit MediumKeyWindow(CalendarStore &store)
    {
        // The overrides come before the view is built, so that they hold from its first layout on.
        HomeState::overridePlatformForTests(
            HomeState::PlatformOverride{HomeLayout::Platform{false, false, std::nullopt}, 0});
        MotionPreference::setOverrideForTests(true);
        HomeView::setLaunchArgumentsForTests(QStringList{QStringLiteral("app")});
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        home = new HomeView(store, &window);
        column->addWidget(home);
        window.resize(760, 900);
        window.show();
        window.activateWindow();
    }
    // Ends the overrides and removes the stored scope and sidebar, so that a scope picked in one
    // test is not where the next begins.
    ~MediumKeyWindow()
    {
        HomeView::setLaunchArgumentsForTests(std::nullopt);
        HomeState::overridePlatformForTests(std::nullopt);
        MotionPreference::setOverrideForTests(std::nullopt);
        for (const char *key : {HomeState::wideViewKey, HomeState::sidebarKey})
            Defaults::standard().remove(QString::fromLatin1(key));
    }
    QWidget window;
    HomeView *home;
};
} // namespace

class gui_MediumKeys : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void keysActOnce();
    void digitsPickScopesButTypeInFields();
};

void gui_MediumKeys::keysActOnce()
{
    HomeWorld world;
    MediumKeyWindow w(world.makeStore());
    QVERIFY(QTest::qWaitForWindowActive(&w.window, 60000));
    QTRY_VERIFY(w.home->mediumLayout());
    w.home->setFocus();
    MediumBar *bar = w.home->mediumLayout()->bar();
    pressMediumKeys(QStringLiteral("ctrl+3"));
    QTRY_COMPARE(w.home->state().wideView(), QStringLiteral("month"));
    QCOMPARE(bar->scopePill()->pillText(), QStringLiteral("Month"));
    // Rows count from 0, so Ctrl+3 belongs to row 2 of the first section, the month.
    QVERIFY(bar->scopeMenu()->sections().at(0).at(2).checked);
    pressMediumKeys(QStringLiteral("ctrl+1"));
    QTRY_COMPARE(w.home->state().wideView(), QStringLiteral("day"));
    pressMediumKeys(QStringLiteral("ctrl+f"));
    QTRY_COMPARE(w.home->state().sheet(), std::optional<HomeState::Sheet>(HomeState::Sheet::search));
    // The world is new in this test, so the count can be compared with 1 itself.
    QCOMPARE(world.counted().count(QStringLiteral("search.open")), 1);
    w.home->state().setSheet(std::nullopt);
    // Time for the search sheet to go. The window and the view are then made active again, since
    // the next press needs the focus back in the view.
    QTest::qWait(400);
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window, 60000));
    w.home->setFocus();
    // A day far from the world's today, 11 March 2026, so that Ctrl+T has to move the focus.
    w.home->state().setFocus(berlin(2026, 6, 1));
    const qsizetype todays = world.counted().count(QStringLiteral("agenda.today"));
    pressMediumKeys(QStringLiteral("ctrl+t"));
    QTRY_COMPARE(w.home->state().focus().date(), QDate(2026, 3, 11));
    QCOMPARE(world.counted().count(QStringLiteral("agenda.today")), todays + 1);
}

void gui_MediumKeys::digitsPickScopesButTypeInFields()
{
    HomeWorld world;
    MediumKeyWindow w(world.makeStore());
    QVERIFY(QTest::qWaitForWindowActive(&w.window, 60000));
    QTRY_VERIFY(w.home->mediumLayout());
    w.home->setFocus();
    // The scope menu's rows carry the bare digits.
    pressMediumKeys(QStringLiteral("5"));
    QTRY_COMPARE(w.home->state().wideView(), QStringLiteral("year"));
    // Leaves the scope at week, which differs from the month that a 3 would pick, so the later
    // check can tell typing from a shortcut.
    pressMediumKeys(QStringLiteral("2"));
    QTRY_COMPARE(w.home->state().wideView(), QStringLiteral("week"));
    // In the sidebar's entry field a digit is typed, and the scope stays.
    w.home->state().setMediumSidebar(true);
    w.home->state().setEntryOpen(true);
    MediumLayout *medium = w.home->mediumLayout();
    // The order of the terms matters: the sidebar is tested for null before its entry is asked
    // for.
    QTRY_VERIFY(medium->sidebar() && medium->sidebar()->quickEntry());
    // A 3 pressed before the focus is inside the entry would go to the view and change the scope.
    QTRY_VERIFY(QApplication::focusWidget() &&
                medium->sidebar()->quickEntry()->isAncestorOf(QApplication::focusWidget()));
    QWidget *field = QApplication::focusWidget();
    pressMediumKeys(QStringLiteral("3"));
    QCOMPARE(w.home->state().wideView(), QStringLiteral("week"));
    QString typed;
    // The entry's field may be either kind of text widget. The cast that does not match gives
    // null, and with neither kind `typed` stays empty and the comparison fails.
    if (auto *line = qobject_cast<QLineEdit *>(field)) typed = line->text();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(field)) typed = plain->toPlainText();
    QCOMPARE(typed, QStringLiteral("3"));
}

QTEST_MAIN(gui_MediumKeys)
#include "gui_MediumKeys.moc"
