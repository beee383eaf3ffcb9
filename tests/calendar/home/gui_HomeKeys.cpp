/*
 * Drives a real home view with key presses sent by xdotool, so a press passes through the window
 * system, the active window and the focused widget before a shortcut acts. Each test makes a
 * HomeWorld for its store, then a KeyWindow over that store, waits until the window is active and
 * gives the home view the focus, since a press goes wherever the focus is. Effects are read from
 * the HomeState, the store's load count and the world's counters. Saved sets, launch arguments and
 * the settings handler are shared by the whole process, so they are reset between tests.
 */
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/TesselCalendarMenu.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeWorld;

namespace {
// Names no window, so the press goes to the one that has the keyboard focus. The call returns when
// xdotool exits; the wait then runs the event loop, so that the press is handled before the next
// one is sent.
void pressKeys(const QString &keys)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    QTest::qWait(150);
}

// A top-level window holding a home view and a text field, shown and active; with `withSheets`, over
// the window's sheets as in the calendar window.
struct KeyWindow
{
    KeyWindow(CalendarStore &store, QSize size, bool withSheets = false)
    {
        // Set before the view is built, so that it holds from the first time the view reads it.
        HomeView::setLaunchArgumentsForTests(QStringList{QStringLiteral("app"), QStringLiteral("-noTour")});
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        field = new QLineEdit(&window);
        column->addWidget(field);
        home = new HomeView(store, &window);
        column->addWidget(home, 1);
        if (withSheets) sheets = new SheetHost(&window);
        window.resize(size);
        window.show();
        window.activateWindow();
    }
    // This body runs before the window and its children are destroyed. Removing the stored keys
    // lets the next window start from the defaults, also where one test opens two windows in a
    // loop.
    ~KeyWindow()
    {
        HomeView::setLaunchArgumentsForTests(std::nullopt);
        for (const char *key : {HomeState::modeKey, HomeState::wideViewKey, HomeState::sidebarKey})
            Defaults::standard().remove(QString::fromLatin1(key));
    }
    // Owns the layout, the field, the view and the sheets as their parent, so the pointers below
    // are never deleted by hand.
    QWidget window;
    QLineEdit *field;
    HomeView *home;
    // Null unless the window was made with `withSheets`.
    SheetHost *sheets = nullptr;
};
} // namespace

class gui_HomeKeys : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    // Qt Test runs this after each test function and each data row, so saved sets do not reach the
    // next one.
    void cleanup() { CalendarSets::setSaved({}); }
    void wideKeys();
    void arrowsRestWhileTheEntryIsOpen();
    void setDigitsActOnce();
    void settingsKeyOpensOnce();
    void keysRestBehindASheet_data();
    void keysRestBehindASheet();
};

// Follows the focused day as an offset from the first day of its week: Right gives +7, Ctrl+Left
// 0, Shift+Right +1, Shift+Down +8, then Shift+Up and Shift+Left return it to 0.
void gui_HomeKeys::wideKeys()
{
    HomeWorld world;
    CalendarStore &store = world.makeStore();
    KeyWindow w(store, QSize(1400, 900));
    QVERIFY(QTest::qWaitForWindowActive(&w.window, 60000));
    w.home->setFocus();
    HomeState &state = w.home->state();
    QCOMPARE(w.home->shownLayout(), HomeLayout::Kind::wide);
    // The week scope pages to the first day of the next week, whatever day the focus was on.
    const QDateTime start = state.calendar().startOfWeek(state.focus()).value_or(state.focus());
    pressKeys(QStringLiteral("Right"));
    QTRY_VERIFY(state.calendar().sameDay(state.focus(), start.addDays(7)));
    pressKeys(QStringLiteral("ctrl+Left"));
    QTRY_VERIFY(state.calendar().sameDay(state.focus(), start));
    pressKeys(QStringLiteral("shift+Right"));
    QTRY_VERIFY(state.calendar().sameDay(state.focus(), start.addDays(1)));
    pressKeys(QStringLiteral("shift+Down"));
    QTRY_VERIFY(state.calendar().sameDay(state.focus(), start.addDays(8)));
    pressKeys(QStringLiteral("shift+Up"));
    pressKeys(QStringLiteral("shift+Left"));
    QTRY_VERIFY(state.calendar().sameDay(state.focus(), start));
    // Ctrl+Shift+R reloads the store.
    const qint64 loads = store.loadCount();
    // The count was taken before the press, so a load that ends during the press's own wait is
    // still newer than it.
    pressKeys(QStringLiteral("ctrl+shift+r"));
    QVERIFY(world.waitForLoad(loads));
    // Arrows typed in a text field edit it.
    w.field->setText(QStringLiteral("abc"));
    w.field->setFocus();
    // From 3, behind the last letter, Left must give 2. The focused day staying at `start` then
    // shows that the view did not page as well.
    w.field->setCursorPosition(3);
    pressKeys(QStringLiteral("Left"));
    QCOMPARE(w.field->cursorPosition(), 2);
    QVERIFY(state.calendar().sameDay(state.focus(), start));
}

void gui_HomeKeys::arrowsRestWhileTheEntryIsOpen()
{
    HomeWorld world;
    KeyWindow w(world.makeStore(), QSize(1400, 900));
    QVERIFY(QTest::qWaitForWindowActive(&w.window, 60000));
    w.home->setFocus();
    HomeState &state = w.home->state();
    // Hidden first, so that a shown sidebar below can only come from Ctrl+N.
    state.setSidebarShown(false);
    // Ctrl+N shows the sidebar with its entry open; the arrows then leave the dates alone.
    pressKeys(QStringLiteral("ctrl+n"));
    QTRY_VERIFY(state.entryOpen());
    QVERIFY(state.sidebarShown());
    // What is typed next lands in the entry's field.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("Gym")});
    // The focus must be in a line edit before the next line reads through the same cast, which is
    // null for any other widget.
    QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    QTRY_COMPARE(qobject_cast<QLineEdit *>(QApplication::focusWidget())->text(), QStringLiteral("Gym"));
    const QDateTime start = state.focus();
    for (const char *keys :
         {"Left", "Right", "ctrl+Left", "ctrl+Right", "shift+Left", "shift+Right", "shift+Up", "shift+Down"})
        pressKeys(QString::fromLatin1(keys));
    QCOMPARE(state.focus(), start);
    // Ctrl+Alt+S hides the sidebar and closes the entry; again, it shows the sidebar, entry closed.
    pressKeys(QStringLiteral("ctrl+alt+s"));
    QTRY_VERIFY(!state.sidebarShown());
    QVERIFY(!state.entryOpen());
    pressKeys(QStringLiteral("ctrl+alt+s"));
    QTRY_VERIFY(state.sidebarShown());
    QVERIFY(!state.entryOpen());
    // Shows that the arrows do reach the view once the entry is closed, so their rest above was
    // due to the entry.
    pressKeys(QStringLiteral("Right"));
    QTRY_VERIFY(state.focus() != start);
}

void gui_HomeKeys::setDigitsActOnce()
{
    for (const QSize size : {QSize(1400, 900), QSize(420, 860)}) {
        HomeWorld world;
        CalendarStore &store = world.makeStore();
        QList<CalendarSet> sets;
        // Ids run from S0 to S10. Only S0 has an empty calendar list; the others hold the store's
        // first calendar.
        for (int i = 0; i < 11; ++i)
            sets.append({QStringLiteral("S%1").arg(i), QStringLiteral("Set %1").arg(i + 1),
                         i == 0 ? QStringList{} : QStringList{store.calendars().first().id}});
        CalendarSets::setSaved(sets);
        KeyWindow w(store, size);
        QVERIFY(QTest::qWaitForWindowActive(&w.window, 60000));
        w.home->setFocus();
        const qsizetype before = world.counted().count(QStringLiteral("sets.apply"));
        // Alt+2 is the first saved set (no calendar shown), Alt+1 all calendars: one count each.
        pressKeys(QStringLiteral("alt+2"));
        // Passes as soon as the count is reached. A second, later apply from the same press would
        // push the next comparison past its number.
        QTRY_COMPARE(world.counted().count(QStringLiteral("sets.apply")), before + 1);
        QCOMPARE(store.hidden().size(), store.calendars().size());
        pressKeys(QStringLiteral("alt+1"));
        QTRY_COMPARE(world.counted().count(QStringLiteral("sets.apply")), before + 2);
        QVERIFY(store.hidden().isEmpty());
        // Alt+9 reaches the eighth set; nothing reaches the ninth to the eleventh.
        pressKeys(QStringLiteral("alt+9"));
        // Alt+n takes the saved set at index n - 2, as Alt+1 stands for all calendars: Alt+9 takes
        // index 7, S7.
        QTRY_COMPARE(world.counted().count(QStringLiteral("sets.apply")), before + 3);
        pressKeys(QStringLiteral("alt+0"));
        // A press that must do nothing leaves no change to wait for, so a fixed time passes before
        // the count is compared.
        QTest::qWait(200);
        QCOMPARE(world.counted().count(QStringLiteral("sets.apply")), before + 3);
    }
}

void gui_HomeKeys::settingsKeyOpensOnce()
{
    // Narrow and wide alike: one press, one opening.
    for (const QSize size : {QSize(420, 860), QSize(1400, 900)}) {
        HomeWorld world;
        int opened = 0;
        // The call returns a reference to the shared handler, which is replaced here. The lambda
        // refers to the local `opened`, so it is taken out again before the loop's turn ends.
        TesselCalendarMenu::openAppSettings() = [&opened] { ++opened; };
        KeyWindow w(world.makeStore(), size);
        QVERIFY(QTest::qWaitForWindowActive(&w.window, 60000));
        w.home->setFocus();
        pressKeys(QStringLiteral("ctrl+comma"));
        QTRY_COMPARE(opened, 1);
        // The comparison above passes at the first opening; this leaves time for a second one to
        // show.
        QTest::qWait(200);
        QCOMPARE(opened, 1);
        TesselCalendarMenu::openAppSettings() = {};
    }
}

void gui_HomeKeys::keysRestBehindASheet_data()
{
    QTest::addColumn<QString>("sheet");
    // The row's name is also its value, which picks the branch that opens the sheet; "new event"
    // takes the last one.
    for (const char *sheet : {"event detail", "search", "settings", "new event"})
        QTest::addRow("%s", sheet) << QString::fromLatin1(sheet);
}

void gui_HomeKeys::keysRestBehindASheet()
{
    QFETCH(QString, sheet);
    HomeWorld world;
    // The event that the "event detail" row selects.
    world.write({QStringLiteral("standup"), QStringLiteral("Standup"), berlin(2026, 3, 11, 9),
                 berlin(2026, 3, 11, 9, 30)});
    CalendarStore &store = world.makeStore();
    // Gives Alt+2 a set to apply. It holds no calendars, so applying it would hide them all and
    // fail the check on hidden calendars below.
    CalendarSets::setSaved({{QStringLiteral("none"), QStringLiteral("Nothing"), {}}});
    KeyWindow w(store, QSize(1400, 900), true);
    QVERIFY(QTest::qWaitForWindowActive(&w.window, 60000));
    w.home->setFocus();
    HomeState &state = w.home->state();
    QCOMPARE(w.home->shownLayout(), HomeLayout::Kind::wide);
    // A day away from today, so that the today key would show.
    state.setFocus(state.focus().addDays(-14));
    if (sheet == QLatin1String("event detail")) {
        QVERIFY(!store.occurrences().isEmpty());
        state.setSelected(store.occurrences().first());
    } else if (sheet == QLatin1String("search")) {
        state.setSheet(HomeState::Sheet::search);
    } else if (sheet == QLatin1String("settings")) {
        state.setSheet(HomeState::Sheet::settings);
    } else {
        state.setAdding(HomeState::AddTarget{state.focus(), QString()});
    }
    QTRY_COMPARE(w.sheets->count(), 1);
    QWidget *shown = w.sheets->top();
    // The presses must start with the focus in the sheet. A widget is not its own ancestor, hence
    // the second test for the sheet itself.
    QTRY_VERIFY(shown->isAncestorOf(QApplication::focusWidget()) || shown->hasFocus());

    // Every key of the view behind the sheet rests while the sheet shows.
    const QDateTime focus = state.focus();
    const QString view = state.wideView();
    const bool sidebar = state.sidebarShown();
    // The days the grid moved to are loaded before the keys are counted.
    QTRY_VERIFY(store.loadedSpans() == store.spans());
    const qint64 loads = store.loadCount();
    const qsizetype applied = world.counted().count(QStringLiteral("sets.apply"));
    for (const char *keys :
         {"Left",       "Right",  "ctrl+Left",  "ctrl+Right",   "shift+Left", "shift+Right", "shift+Up",
          "shift+Down", "ctrl+n", "ctrl+alt+s", "ctrl+shift+r", "alt+1",      "alt+2",       "ctrl+t",
          "ctrl+f",     "ctrl+1", "ctrl+2",     "ctrl+3",       "ctrl+4",     "ctrl+5"})
        pressKeys(QString::fromLatin1(keys));
    QTest::qWait(300);
    QCOMPARE(state.focus(), focus);
    QCOMPARE(state.wideView(), view);
    QCOMPARE(state.sidebarShown(), sidebar);
    QVERIFY(!state.entryOpen());
    QCOMPARE(store.loadCount(), loads);
    QCOMPARE(world.counted().count(QStringLiteral("sets.apply")), applied);
    QVERIFY(store.hidden().isEmpty());
    QCOMPARE(w.sheets->count(), 1);
    // The count alone would not notice one sheet replaced by another, so the widget is compared
    // too.
    QCOMPARE(w.sheets->top(), shown);

    // Once the sheet has gone, the keys act again.
    w.sheets->close(shown);
    QTRY_COMPARE(w.sheets->count(), 0);
    // The focus was in the sheet that has closed, so the view is given it again before the press.
    w.home->setFocus();
    pressKeys(QStringLiteral("Right"));
    QTRY_VERIFY(state.focus() != focus);
}

QTEST_MAIN(gui_HomeKeys)
#include "gui_HomeKeys.moc"
