/*
 * Checks HomeState, which turns the events a store has loaded into the agenda's list of days and
 * decides where that list scrolls. Events are written to a HomeWorld, makeStore loads them, and
 * HomeState builds its days from the store. Control then runs both ways: pick, goToday and
 * agendaAppeared lead to scrollRequested signals, while visibleTargets takes in what a hand scroll
 * shows and moves the focus. A date outside the loaded window stays pending until a reload covers
 * it. The clock stands on 11 March 2026, between the 9:00 standup and the 14:00 review.
 */
#include "calendar/home/HomeState.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/settings/LaunchClock.h"
#include "platform/Defaults.h"

#include <QSignalSpy>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeEvent;
using test::HomeWorld;

namespace {
QStringList keysOf(const QList<AgendaDay> &days)
{
    QStringList keys;
    for (const AgendaDay &day : days)
        keys << day.key;
    return keys;
}

// Besides the events a day can hold rows with fixed ids, such as "now" and "empty-row", which the
// tests compare as they stand.
QStringList rowIDs(const AgendaDay &day)
{
    QStringList ids;
    for (const AgendaDay::Row &row : day.rows)
        ids << row.id();
    return ids;
}

// The scroll requests a spy caught, as "id@anchorY animated|still".
QStringList scrollsOf(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &call : spy)
        out << QStringLiteral("%1@%2 %3")
                   .arg(call.at(0).toString())
                   .arg(call.at(1).toPointF().y())
                   .arg(call.at(2).toBool() ? QStringLiteral("animated") : QStringLiteral("still"));
    return out;
}

// The row id of the event titled `title`, as the store made it.
QString idOf(const HomeState &state, const QString &title)
{
    for (const AgendaDay &day : state.days()) {
        for (const AgendaDay::Row &row : day.rows) {
            // The kind is tested first, so occurrence() is read for event rows alone. All-day
            // events that show as banners are not found this way.
            if (row.kind == AgendaDay::Row::Kind::event && row.occurrence().title == title) return row.id();
        }
    }
    return {};
}

// The trip's end is exclusive: it is listed on 16 and 17 March, not on the 18th. The tests call
// this before makeStore, so the first load already finds the events.
void writeWeek(const HomeWorld &world)
{
    world.write({"standup", "Standup", berlin(2026, 3, 11, 9), berlin(2026, 3, 11, 9, 15)});
    world.write({"review", "Review", berlin(2026, 3, 11, 14), berlin(2026, 3, 11, 15)});
    world.write({"lunch", "Lunch", berlin(2026, 3, 13, 12), berlin(2026, 3, 13, 13)});
    world.write({"trip", "Trip", berlin(2026, 3, 16), berlin(2026, 3, 18), true});
}
} // namespace

class tst_HomeAgenda : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    // Runs after each test. The mode lives in Defaults, which the whole process shares, so a strip
    // mode left behind would shape the HomeState of the next test.
    void cleanup() { Defaults::standard().remove(QString::fromLatin1(HomeState::modeKey)); }
    void emptyBeforeLoad();
    void emptyWindowListsToday();
    void pickedBareDayIsListed();
    void stripModeListsFocusAndPaints();
    void centresOnceThenRecordsLaunch();
    void pendingOutsideWindowLandsAfterReload();
    void landingOnTodayGoesToNow();
    void handScrollMovesFocus();
    void edgesWidenTheWindow();
    void dayKey_data();
    void dayKey();
    void reappearingListReturns();
    void openAndRefresh();
};

void tst_HomeAgenda::emptyBeforeLoad()
{
    HomeWorld world;
    writeWeek(world);
    // The false leaves the store not yet loaded. In that state rebuild lists nothing, not even
    // today, and a pick is kept as pending without a scroll.
    HomeState state(world.makeStore(14, 75, false), &world.invites);
    QSignalSpy scrolls(&state, &HomeState::scrollRequested);
    state.rebuild();
    QVERIFY(state.days().isEmpty());
    QVERIFY(!state.centered());
    state.pick(berlin(2026, 3, 20));
    QCOMPARE(state.pending(), berlin(2026, 3, 20));
    // Lets queued work run, so that a scroll put off to a later turn would be caught too.
    QCoreApplication::processEvents();
    QVERIFY(scrolls.isEmpty());
}

void tst_HomeAgenda::emptyWindowListsToday()
{
    HomeWorld world;
    HomeState state(world.makeStore(), &world.invites);
    QCOMPARE(keysOf(state.days()), QStringList{"20260311"});
    const AgendaDay &today = state.days().first();
    QVERIFY(today.isToday);
    // Today is listed even without events; the now row comes before the row that stands for an
    // empty day.
    QCOMPARE(rowIDs(today), (QStringList{"now", "empty-row"}));
}

void tst_HomeAgenda::pickedBareDayIsListed()
{
    HomeWorld world;
    writeWeek(world);
    HomeState state(world.makeStore(), &world.invites);
    // 12, 14 and 15 March have no events and are not today, so the list skips them.
    QCOMPARE(keysOf(state.days()), (QStringList{"20260311", "20260313", "20260316", "20260317"}));
    QCOMPARE(rowIDs(state.days().first()).at(1), QStringLiteral("now")); // after the 9:00 standup
    // The pick alone brings the bare 14 March into the list, at its place by date. It has no now
    // row, since it is not today.
    state.pick(berlin(2026, 3, 14, 10));
    QCOMPARE(keysOf(state.days()), (QStringList{"20260311", "20260313", "20260314", "20260316", "20260317"}));
    QCOMPARE(rowIDs(state.days().at(2)), QStringList{"empty-row"});
    // Going to today forgets the picked day.
    state.goToday(true);
    state.rebuild();
    QVERIFY(!keysOf(state.days()).contains(QStringLiteral("20260314")));
}

void tst_HomeAgenda::stripModeListsFocusAndPaints()
{
    HomeWorld world;
    writeWeek(world);
    // Written before HomeState is made, so that the state starts in the strip mode.
    Defaults::standard().setValue(QString::fromLatin1(HomeState::modeKey), QStringLiteral("duzeradez"));
    HomeState state(world.makeStore(3, 10), &world.invites);
    // Without a pick the focus (now) is today, which is listed anyway.
    QCOMPARE(keysOf(state.days()).first(), QStringLiteral("20260311"));
    // The store covers three days before today and ten from today on, with the end not included: 3
    // + 10 = 13 days, 8 to 20 March.
    QCOMPARE(state.stripDays().size(), 13);
    QCOMPARE(state.stripDays().first(), berlin(2026, 3, 8));
    QCOMPARE(state.stripDays().last(), berlin(2026, 3, 20));
    // Standup and review are timed and give a mark each. The all-day trip gives a bar, on its
    // second day too.
    QCOMPARE(state.ticks().value(QStringLiteral("20260311")).marks.size(), 2);
    QCOMPARE(state.ticks().value(QStringLiteral("20260317")).bars.size(), 1);
    // A new focus on a bare day lists it, bare.
    state.setFocus(berlin(2026, 3, 19, 12));
    QVERIFY(keysOf(state.days()).contains(QStringLiteral("20260319")));
    // Outside the strip mode the strip's data stays as it was.
    state.storeMode(QStringLiteral("agenda"));
    // 19 March was focused but not picked, and in the agenda mode a focus does not list a bare
    // day.
    QVERIFY(!keysOf(state.days()).contains(QStringLiteral("20260319")));
    QCOMPARE(state.stripDays().size(), 13);
}

void tst_HomeAgenda::centresOnceThenRecordsLaunch()
{
    HomeWorld world;
    writeWeek(world);
    // Not loaded yet, so that the spy is connected before the first centring can be asked for.
    CalendarStore &store = world.makeStore(14, 75, false);
    HomeState state(store, &world.invites);
    QSignalSpy scrolls(&state, &HomeState::scrollRequested);
    QVERIFY(world.waitForLoad());
    // The load's agenda is built on the turn after it.
    QTRY_VERIFY(state.centered());
    QTRY_COMPARE(scrollsOf(scrolls), QStringList{"now@0.4 still"});
    QTRY_COMPARE(LaunchClock::recent().size(), 1);
    // Later rebuilds, empty ones too, never centre again.
    store.setHidden({store.calendars().first().id});
    // Hiding the calendar leaves today alone in the list, and showing it again brings the other
    // days back. Both changes rebuild the agenda, and neither may add to the one scroll already
    // caught.
    QTRY_VERIFY(state.days().size() == 1);
    store.setHidden({});
    QTRY_VERIFY(state.days().size() > 1);
    QCoreApplication::processEvents();
    QCOMPARE(scrollsOf(scrolls), QStringList{"now@0.4 still"});
    QVERIFY(state.centered());
}

void tst_HomeAgenda::pendingOutsideWindowLandsAfterReload()
{
    HomeWorld world;
    world.write({"far", "Far away", berlin(2026, 10, 2, 9), berlin(2026, 10, 2, 10)});
    world.write({"farther", "Farther", berlin(2026, 10, 9, 9), berlin(2026, 10, 9, 10)});
    HomeState state(world.makeStore(), &world.invites);
    // Lets scrolls queued by the construction run before the spy listens, so that it catches what
    // the pick causes.
    QCoreApplication::processEvents();
    QSignalSpy scrolls(&state, &HomeState::scrollRequested);
    // Read before the pick, so that waitForLoad below waits for a load newer than this one.
    const qint64 count = world.store->loadCount();
    state.pick(berlin(2026, 10, 5, 12));
    // Not yet covered: it waits for the store's reload.
    QCOMPARE(state.pending(), berlin(2026, 10, 5, 12));
    QVERIFY(world.waitForLoad(count));
    // The landing needs the rebuilt agenda, which comes a turn after the load, so this has to wait
    // rather than compare at once.
    QTRY_COMPARE(state.pending(), std::nullopt);
    QVERIFY(!state.following());
    // The first listed day on or after the date: the bare picked day itself.
    QTRY_COMPARE(scrollsOf(scrolls), QStringList{"day|20261005@0 animated"});
}

void tst_HomeAgenda::landingOnTodayGoesToNow()
{
    HomeWorld world;
    writeWeek(world);
    HomeState state(world.makeStore(), &world.invites);
    QCoreApplication::processEvents();
    QSignalSpy scrolls(&state, &HomeState::scrollRequested);
    // Landing on today aims at the now row with the anchor 0.4; landing on another day aims at its
    // header with the anchor 0.
    state.goToday(true);
    QTRY_COMPARE(scrollsOf(scrolls), QStringList{"now@0.4 animated"});
    state.pick(berlin(2026, 3, 12, 8)); // bare and not picked before: listed now
    QTRY_COMPARE(scrollsOf(scrolls).last(), QStringLiteral("day|20260312@0 animated"));
}

void tst_HomeAgenda::handScrollMovesFocus()
{
    HomeWorld world;
    writeWeek(world);
    HomeState state(world.makeStore(), &world.invites);
    QSignalSpy focus(&state, &HomeState::focusChanged);
    // Not following before a hand scroll.
    const QString lunch = idOf(state, QStringLiteral("Lunch"));
    QVERIFY(!lunch.isEmpty());
    // Visible rows are ignored until interacting() tells of a hand scroll, so rows that merely
    // appear cannot take the focus.
    state.visibleTargets({QStringLiteral("day|20260313"), lunch});
    QCOMPARE(focus.size(), 0);
    state.interacting();
    QVERIFY(state.userScrolled());
    state.setGridMonth(berlin(2026, 5, 1));
    // The first target decides. Lunch belongs to 13 March, so that day becomes the top day and the
    // focus, at midnight, and the change of day clears the grid month.
    state.visibleTargets({lunch, QStringLiteral("day|20260316")});
    QCOMPARE(state.focus(), berlin(2026, 3, 13));
    QCOMPARE(state.topKey(), QStringLiteral("20260313"));
    QCOMPARE(state.gridMonth(), std::nullopt);
    state.setGridMonth(berlin(2026, 5, 1));
    state.visibleTargets({QStringLiteral("day|20260313")}); // the same day again: nothing
    QCOMPARE(state.gridMonth(), berlin(2026, 5, 1));
    state.visibleTargets({QStringLiteral("ban|20260317")});
    QCOMPARE(state.focus(), berlin(2026, 3, 17));
    // Neither an empty report nor an id that belongs to no day moves the focus.
    state.visibleTargets({});
    state.visibleTargets({QStringLiteral("unknown-row")});
    QCOMPARE(state.focus(), berlin(2026, 3, 17));
    // A landing stops following until the next hand scroll.
    state.pick(berlin(2026, 3, 13, 9));
    QVERIFY(!state.following());
    state.visibleTargets({QStringLiteral("day|20260316")});
    // The focus keeps the picked time of 9:00, where a scroll to the same day would have set
    // midnight.
    QCOMPARE(state.focus(), berlin(2026, 3, 13, 9));
}

void tst_HomeAgenda::edgesWidenTheWindow()
{
    HomeWorld world;
    writeWeek(world);
    CalendarStore &store = world.makeStore();
    HomeState state(store, &world.invites);
    const QDateTime start = store.windowStart();
    const QDateTime end = store.windowEnd();
    // Copies, so that both days stay usable when a wider window changes the list.
    const AgendaDay first = state.days().first();
    const AgendaDay last = state.days().last();
    // A middle day asks nothing.
    state.edge(state.days().at(1));
    QCOMPARE(store.windowEnd(), end);
    // The first day asks only after a hand scroll.
    state.edge(first);
    QCOMPARE(store.windowStart(), start);
    // The last day asks for the day before the loaded end at once.
    state.edge(last);
    // The new end lies 75 days after the day asked for, which is the old end less one, so the
    // window grows by 74 days.
    QCOMPARE(store.windowEnd(), end.addDays(-1).addDays(75));
    state.interacting();
    state.edge(first);
    // At the front the window grows by 45 days, counted from its old start.
    QCOMPARE(store.windowStart(), start.addDays(-45));
}

void tst_HomeAgenda::dayKey_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("key");
    QTest::addRow("now row") << "now"
                             << "20260311";
    QTest::addRow("header") << "day|20260313"
                            << "20260313";
    QTest::addRow("banners") << "ban|20260316"
                             << "20260316";
    // 14 March is not listed in this week, so the key has to come from the id itself, from the
    // part after the bar.
    QTest::addRow("bare day") << "empty|20260314"
                              << "20260314";
    QTest::addRow("an event") << "title:Lunch"
                              << "20260313";
    QTest::addRow("unknown") << "nobody"
                             << "";
}

void tst_HomeAgenda::dayKey()
{
    QFETCH(QString, id);
    QFETCH(QString, key);
    HomeWorld world;
    writeWeek(world);
    HomeState state(world.makeStore(), &world.invites);
    // Event ids are the store's: look the event up by its title.
    if (id.startsWith(QLatin1String("title:"))) id = idOf(state, id.mid(6));
    const std::optional<QString> found = state.dayKey(id);
    QCOMPARE(found.value_or(QString()), key);
    // value_or makes a missing key look like an empty one, so an unknown id is also checked to
    // give no value.
    if (key.isEmpty()) QVERIFY(!found);
}

void tst_HomeAgenda::reappearingListReturns()
{
    HomeWorld world;
    writeWeek(world);
    HomeState state(world.makeStore(), &world.invites);
    QCoreApplication::processEvents();
    QSignalSpy scrolls(&state, &HomeState::scrollRequested);
    // When the list appears, the state asks for a scroll without animation: to the now row as long
    // as nobody has scrolled by hand, and later to the day that was on top.
    state.agendaAppeared();
    QVERIFY(state.agendaProxy());
    QTRY_COMPARE(scrollsOf(scrolls), QStringList{"now@0.4 still"});
    state.interacting();
    state.visibleTargets({QStringLiteral("day|20260316")});
    state.agendaAppeared();
    QTRY_COMPARE(scrollsOf(scrolls).last(), QStringLiteral("day|20260316@0 still"));
}

void tst_HomeAgenda::openAndRefresh()
{
    HomeWorld world;
    writeWeek(world);
    HomeState state(world.makeStore(), &world.invites);
    // Standup and the now row come before it, so the review is today's last row.
    const Occurrence review = state.days().first().rows.last().occurrence();
    QCOMPARE(review.title, QStringLiteral("Review"));
    state.openEvent(review);
    QCOMPARE(state.selected()->id, review.id);
    bool done = false;
    // Read before the pull, to show that a new load has been counted by the time the callback sets
    // done.
    const qint64 count = world.store->loadCount();
    state.pullToRefresh([&] { done = true; });
    QTRY_VERIFY(done);
    QVERIFY(world.store->loadCount() > count);
    QCOMPARE(world.invites.status().kind, InviteStore::Status::ready);
    // One name for each of the two actions, in the order they were done.
    QCOMPARE(world.counted(), (QStringList{"event.open", "agenda.refresh"}));
}

QTEST_MAIN(tst_HomeAgenda)
#include "tst_HomeAgenda.moc"
