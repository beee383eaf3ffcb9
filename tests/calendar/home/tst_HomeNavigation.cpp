/*
 * Drives HomeState with no view on screen and checks what each navigation call leaves behind: the
 * focus, the pending day, the picked day, a paged grid month and the names counted. Every test
 * builds a HomeWorld first, which supplies the clock, the store and the invites, and then a
 * HomeState over them; preferences a test needs go into Defaults before that HomeState exists. No
 * load is started by makeStore here, so pending stays readable, and stepDaysZeroRepicks alone
 * waits for a load and sees pending cleared.
 */
#include "calendar/home/HomeState.h"
#include "calendar/home/HomeWorld.h"
#include "platform/Defaults.h"
#include "platform/Spring.h"

#include <QSignalSpy>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeWorld;

// The six operations that move the focus or switch the narrow layout's mode.
class tst_HomeNavigation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void pickingTodayGoesToToday();
    void pickingAnotherDay();
    void shift_data();
    void shift();
    void weekShiftRepeats();
    void stepDaysZeroRepicks();
    void foldThenPick();
    void setMode_data();
    void setMode();
};

void tst_HomeNavigation::pickingTodayGoesToToday()
{
    HomeWorld world;
    // No store load yet: nothing lands, so what the operation left stays to be seen.
    HomeState state(world.makeStore(14, 75, false), &world.invites);
    // Paged before both picks, so the empty gridMonth at the end shows that the paging does not
    // outlive them.
    state.setGridMonth(berlin(2026, 6, 1));
    state.pick(berlin(2026, 3, 20));
    QCOMPARE(state.pickedDay(), QStringLiteral("20260320"));
    // The clock stands at 23:59 and the pick below is at 00:01 of the same date. Today is
    // therefore matched by day, not by moment, and the focus becomes the clock's time rather than
    // the 00:01 passed in.
    world.now = berlin(2026, 3, 11, 23, 59);
    state.pick(berlin(2026, 3, 11, 0, 1));
    QCOMPARE(state.pickedDay(), std::nullopt);
    QCOMPARE(state.focus(), world.now);
    QCOMPARE(state.pending(), world.now);
    QCOMPARE(state.todayPing(), 1);
    QCOMPARE(state.gridMonth(), std::nullopt);
    // Going to today through pick counts as a plain day pick, the same name as the pick of 20
    // March.
    QCOMPARE(world.counted(), (QStringList{"grid.day", "grid.day"}));
}

void tst_HomeNavigation::pickingAnotherDay()
{
    HomeWorld world;
    HomeState state(world.makeStore(14, 75, false), &world.invites);
    // The hour matters: focus and pending keep 15:00, while pickedDay holds the date alone.
    const QDateTime day = berlin(2026, 3, 20, 15);
    state.pick(day);
    QCOMPARE(state.focus(), day);
    QCOMPARE(state.pending(), day);
    QCOMPARE(state.pickedDay(), QStringLiteral("20260320"));
    QCOMPARE(state.todayPing(), 0);
    QCOMPARE(world.counted(), QStringList{"grid.day"});
}

void tst_HomeNavigation::shift_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<qint64>("weekStart");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<int>("step");
    QTest::addColumn<QDateTime>("to");
    // 11 March 2026 is a Wednesday. With weeks from Sunday its week began on the 8th, so one step
    // gives the 15th; with weeks from Monday it began on the 9th, so a step gives the 16th and a
    // step back the 2nd. A week step lands on a week's first day and does not carry the 15:20
    // along.
    const QDateTime wednesday = berlin(2026, 3, 11, 15, 20);
    QTest::addRow("week from a Wednesday, weeks from Sunday")
        << "week" << qint64(1) << wednesday << 1 << berlin(2026, 3, 15);
    QTest::addRow("week from a Wednesday, weeks from Monday")
        << "week" << qint64(2) << wednesday << 1 << berlin(2026, 3, 16);
    QTest::addRow("week back, weeks from Monday")
        << "week" << qint64(2) << wednesday << -1 << berlin(2026, 3, 2);
    QTest::addRow("unknown scope acts as week")
        << "fortnight" << qint64(2) << wednesday << -1 << berlin(2026, 3, 2);
    QTest::addRow("empty scope acts as week") << "" << qint64(1) << wednesday << 1 << berlin(2026, 3, 15);
    QTest::addRow("day keeps the time")
        << "day" << qint64(0) << wednesday << 1 << berlin(2026, 3, 12, 15, 20);
    // Months, quarters and years keep the day and the time where they can and otherwise fall back
    // to the month's last day: 31 January goes to 28 February, and 29 February 2028 to 28 February
    // 2029. A quarter is three months, so 15 February goes to 15 May, or back to 15 November of
    // the year before.
    QTest::addRow("month from 31 January")
        << "month" << qint64(0) << berlin(2026, 1, 31, 9) << 1 << berlin(2026, 2, 28, 9);
    QTest::addRow("quarter from 15 February")
        << "quarter" << qint64(0) << berlin(2026, 2, 15, 9) << 1 << berlin(2026, 5, 15, 9);
    QTest::addRow("quarter back") << "quarter" << qint64(0) << berlin(2026, 2, 15, 9) << -1
                                  << berlin(2025, 11, 15, 9);
    QTest::addRow("year from 29 February")
        << "year" << qint64(0) << berlin(2028, 2, 29, 9) << 1 << berlin(2029, 2, 28, 9);
}

void tst_HomeNavigation::shift()
{
    QFETCH(QString, scope);
    QFETCH(qint64, weekStart);
    QFETCH(QDateTime, from);
    QFETCH(int, step);
    QFETCH(QDateTime, to);
    HomeWorld world;
    Defaults::standard().setValue(QString::fromLatin1(HomeState::wideViewKey), scope);
    // Rows whose scope does not depend on the first day of the week carry 0, which leaves the key
    // unwritten.
    if (weekStart) Defaults::standard().setValue(QString::fromLatin1(HomeState::weekStartKey), weekStart);
    HomeState state(world.makeStore(14, 75, false), &world.invites);
    state.setFocus(from);
    // A month far from both dates, so the empty gridMonth below can only come from the shift.
    state.setGridMonth(berlin(2026, 9, 1));
    state.shift(step);
    QCOMPARE(state.focus(), to);
    QCOMPARE(state.gridMonth(), std::nullopt);
    QCOMPARE(state.pending(), to);
    QCOMPARE(world.counted(), QStringList{"grid.day"});
}

void tst_HomeNavigation::weekShiftRepeats()
{
    HomeWorld world;
    Defaults::standard().setValue(QString::fromLatin1(HomeState::weekStartKey), 2);
    HomeState state(world.makeStore(14, 75, false), &world.invites);
    // The 18th is a Wednesday in the week from Monday the 16th, so the first shift goes to the
    // 23rd. The second one starts on a week's first day and must still move a whole week, to the
    // 30th.
    state.setFocus(berlin(2026, 3, 18, 12));
    state.shift(1);
    QCOMPARE(state.focus(), berlin(2026, 3, 23));
    state.shift(1);
    QCOMPARE(state.focus(), berlin(2026, 3, 30));
}

void tst_HomeNavigation::stepDaysZeroRepicks()
{
    HomeWorld world;
    HomeState state(world.makeStore(14, 75, false), &world.invites);
    state.pick(berlin(2026, 3, 20, 9));
    QVERIFY(world.waitForLoad());
    // Landed once loaded (on the turn after the load): nothing pending.
    QTRY_COMPARE(state.pending(), std::nullopt);
    state.setGridMonth(berlin(2026, 9, 1));
    // A step of zero leaves the focus where it is but still runs as a pick: it drops the paged
    // month and counts a second "grid.day".
    state.stepDays(0);
    QCOMPARE(state.focus(), berlin(2026, 3, 20, 9));
    QCOMPARE(state.gridMonth(), std::nullopt);
    QCOMPARE(world.counted(), (QStringList{"grid.day", "grid.day"}));
    // The re-pick set pending again and rebuilt, which landed at once inside the window.
    QCOMPARE(state.pending(), std::nullopt);
    // The spy is made after the step, so whatever it records was emitted on a later turn of the
    // event loop, although pending was already cleared within the call.
    QSignalSpy scrolls(&state, &HomeState::scrollRequested);
    QTRY_VERIFY(!scrolls.isEmpty());
    QCOMPARE(scrolls.last().at(0).toString(), QStringLiteral("day|20260320"));
    state.stepDays(-2);
    QCOMPARE(state.focus(), berlin(2026, 3, 18, 9));
}

void tst_HomeNavigation::foldThenPick()
{
    HomeWorld world;
    // Springs move only when the test steps them, which lets it look at the state between the
    // start of the fold and its end.
    Spring::Stepped frames;
    HomeState state(world.makeStore(14, 75, false), &world.invites);
    // Folded: picks at once, no motion.
    state.setExpanded(false);
    state.foldThenPick(berlin(2026, 3, 20));
    QCOMPARE(state.focus(), berlin(2026, 3, 20));
    QCOMPARE(Spring::stepUntilIdle(), 0);
    // Unfolded: folds now, picks once the fold is complete.
    state.setExpanded(true);
    state.foldThenPick(berlin(2026, 3, 24));
    QVERIFY(!state.expanded());
    QCOMPARE(state.focus(), berlin(2026, 3, 20));
    QVERIFY(Spring::stepUntilIdle() > 0);
    QCOMPARE(state.focus(), berlin(2026, 3, 24));
    QCOMPARE(world.counted(), (QStringList{"grid.day", "grid.day"}));
}

void tst_HomeNavigation::setMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("counted");
    QTest::addRow("agenda") << "agenda"
                            << "view.agenda";
    QTest::addRow("day strip") << "duzeradez"
                               << "view.duzeradez";
    QTest::addRow("year") << "year"
                          << "view.year";
    // Text that names no mode is counted as the agenda, yet setMode keeps and saves it as given:
    // "x" counts "view.agenda" while mode() and the saved value are both "x".
    QTest::addRow("unexpected text") << "x"
                                     << "view.agenda";
}

void tst_HomeNavigation::setMode()
{
    QFETCH(QString, mode);
    QFETCH(QString, counted);
    HomeWorld world;
    HomeState state(world.makeStore(14, 75, false), &world.invites);
    QSignalSpy changed(&state, &HomeState::modeChanged);
    state.setMode(mode);
    QCOMPARE(world.counted(), QStringList{counted});
    QCOMPARE(state.mode(), mode);
    QCOMPARE(Defaults::standard().stringValue(QString::fromLatin1(HomeState::modeKey)), mode);
    QCOMPARE(changed.size(), 1);
}

QTEST_MAIN(tst_HomeNavigation)
#include "tst_HomeNavigation.moc"
