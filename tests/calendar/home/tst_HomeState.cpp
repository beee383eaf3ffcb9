/*
 * Drives HomeState directly, without building a view, and checks what it derives from platform,
 * window size, defaults and store. Tests that need a state take a store from a fresh HomeWorld and
 * build the state on it; where the platform matters, a PlatformScope comes before the state, so
 * the override is there from the state's first question to its last. Most results are read back
 * straight after the setter. The last test is different: it needs the event loop, because it
 * checks in which turn the agenda is built.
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

namespace {
using Kind = HomeLayout::Kind;
using SizeClass = HomeLayout::SizeClass;

// Holds the process-wide platform override for one scope. A failing QCOMPARE returns from the test
// function, and the destructor still lifts the override then. It goes back to no override rather
// than to an earlier one, so scopes must not be nested.
struct PlatformScope
{
    explicit PlatformScope(HomeLayout::Platform answers, qreal topInset = 0)
    {
        HomeState::overridePlatformForTests(HomeState::PlatformOverride{answers, topInset});
    }
    ~PlatformScope() { HomeState::overridePlatformForTests(std::nullopt); }
};

// Both flags false stands for a tablet, as the rows of layoutChoice_data use it. Leaving out `vsc`
// means that the platform reports no size class.
HomeLayout::Platform answers(bool mac, bool phone, std::optional<SizeClass> vsc = std::nullopt)
{
    return HomeLayout::Platform{mac, phone, vsc};
}
} // namespace

class tst_HomeState : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void layoutChoice_data();
    void layoutChoice();
    void leavingMediumClosesItsSidebar();
    void toastInset_data();
    void toastInset();
    void sheetsAndTargets();
    void entryOpenIsReadOnce();
    void sidewaysPhoneGridAndRail();
    void aLoadBuildsTheAgendaOnceOnTheNextTurn();
};

// Rows sit on both sides of each limit. Column names and types must match the QFETCH lines in
// layoutChoice exactly, or the fetch fails at run time.
void tst_HomeState::layoutChoice_data()
{
    QTest::addColumn<bool>("mac");
    QTest::addColumn<bool>("phone");
    QTest::addColumn<std::optional<SizeClass>>("vsc");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("touch");
    const std::optional<SizeClass> unset;
    const std::optional<SizeClass> compact = SizeClass::compact;
    const std::optional<SizeClass> regular = SizeClass::regular;
    // 900 itself already counts as wide. The next row's 899.5 would round up to 900, so it shows
    // that widths are compared unrounded.
    QTest::addRow("desktop 900 wide") << true << false << unset << QSizeF(900, 700) << Kind::wide << false;
    QTest::addRow("desktop 899.5 portrait")
        << true << false << unset << QSizeF(899.5, 700) << Kind::portrait << true;
    // On a tablet a width of 700 lies in the medium range, 640 up to but not including 900. A
    // desktop goes from wide straight to portrait.
    QTest::addRow("desktop 700 never medium")
        << true << false << regular << QSizeF(700, 700) << Kind::portrait << true;
    // The compact class wins over a width that would otherwise be wide. Touch chrome stays off
    // here, unlike in the sideways rows for phones, so it doesn't follow from the layout alone.
    QTest::addRow("desktop compact is sideways")
        << true << false << compact << QSizeF(1400, 900) << Kind::sidewaysPhone << false;
    QTest::addRow("tablet 640 medium") << false << false << unset << QSizeF(640, 900) << Kind::medium << true;
    QTest::addRow("tablet 639.5 portrait")
        << false << false << unset << QSizeF(639.5, 900) << Kind::portrait << true;
    QTest::addRow("tablet 900 wide") << false << false << unset << QSizeF(900, 700) << Kind::wide << false;
    QTest::addRow("tablet 899 medium") << false << false << unset << QSizeF(899, 700) << Kind::medium << true;
    QTest::addRow("phone 844x390 sideways")
        << false << true << unset << QSizeF(844, 390) << Kind::sidewaysPhone << true;
    // As wide as the row above but 560 high instead of 390: too tall for sideways, so the width
    // decides, and 844 falls in the medium range.
    QTest::addRow("phone 844x560 not sideways")
        << false << true << unset << QSizeF(844, 560) << Kind::medium << true;
    QTest::addRow("phone 844x560 compact")
        << false << true << compact << QSizeF(844, 560) << Kind::sidewaysPhone << true;
    // A size of zero falls through to portrait, since 0 is below both width limits. The next row
    // shows that a compact class needs no size at all.
    QTest::addRow("phone size zero portrait")
        << false << true << unset << QSizeF(0, 0) << Kind::portrait << true;
    QTest::addRow("phone size zero compact")
        << false << true << compact << QSizeF(0, 0) << Kind::sidewaysPhone << true;
    QTest::addRow("desktop size zero portrait")
        << true << false << unset << QSizeF(0, 0) << Kind::portrait << true;
    // Every ordered comparison with NaN is false, so a test of the form "width at least 900" fails
    // and portrait is left. Turning that test round to "less than 900" would make such a width
    // wide.
    QTest::addRow("not a number is not wide")
        << true << false << unset << QSizeF(qQNaN(), 700) << Kind::portrait << true;
}

void tst_HomeState::layoutChoice()
{
    QFETCH(bool, mac);
    QFETCH(bool, phone);
    QFETCH(std::optional<SizeClass>, vsc);
    QFETCH(QSizeF, size);
    QFETCH(Kind, kind);
    QFETCH(bool, touch);
    HomeWorld world;
    // Must precede the state and outlive it; declared in this order, it is destroyed after the
    // state.
    PlatformScope scope(answers(mac, phone, vsc));
    HomeState state(world.makeStore(), &world.invites);
    state.sizeChanged(size);
    QCOMPARE(state.layoutKind(), kind);
    QCOMPARE(state.touchChrome(), touch);
    QCOMPARE(state.sidewaysPhone(), kind == Kind::sidewaysPhone);
}

void tst_HomeState::leavingMediumClosesItsSidebar()
{
    HomeWorld world;
    PlatformScope scope(answers(false, false));
    HomeState state(world.makeStore(), &world.invites);
    state.sizeChanged({700, 800});
    QCOMPARE(state.layoutKind(), Kind::medium);
    state.setMediumSidebar(true);
    state.setEntryOpen(true);
    state.sizeChanged({720, 800}); // still medium: both stay
    QVERIFY(state.mediumSidebar());
    QVERIFY(state.entryOpen());
    // Leaving medium while the sidebar is out closes the sidebar and takes the open entry panel
    // with it.
    state.sizeChanged({1000, 800});
    QCOMPARE(state.layoutKind(), Kind::wide);
    QVERIFY(!state.mediumSidebar());
    QVERIFY(!state.entryOpen());

    // Without the sidebar out an open entry panel stays open.
    state.sizeChanged({700, 800});
    // The sidebar was closed on the way to wide and coming back doesn't reopen it, so only the
    // entry panel is open when 500 leads to portrait.
    state.setEntryOpen(true);
    state.sizeChanged({500, 800});
    QCOMPARE(state.layoutKind(), Kind::portrait);
    QVERIFY(state.entryOpen());
}

// Compact gives 60 whether or not now is in view. Otherwise it is 66 with now in view and 120
// without, and a regular class behaves like none.
void tst_HomeState::toastInset_data()
{
    QTest::addColumn<std::optional<SizeClass>>("vsc");
    QTest::addColumn<bool>("nowVisible");
    QTest::addColumn<int>("inset");
    QTest::addRow("compact, now in view") << std::optional(SizeClass::compact) << true << 60;
    QTest::addRow("compact, now out of view") << std::optional(SizeClass::compact) << false << 60;
    QTest::addRow("now in view") << std::optional<SizeClass>() << true << 66;
    QTest::addRow("now out of view") << std::optional<SizeClass>() << false << 120;
    QTest::addRow("regular, now out of view") << std::optional(SizeClass::regular) << false << 120;
}

void tst_HomeState::toastInset()
{
    QFETCH(std::optional<SizeClass>, vsc);
    QFETCH(bool, nowVisible);
    QFETCH(int, inset);
    HomeWorld world;
    PlatformScope scope(answers(true, false, vsc));
    HomeState state(world.makeStore(), &world.invites);
    // A new state starts with now in view, so the rows with true leave it unchanged. No size is
    // ever set, so the inset can't depend on one.
    QVERIFY(state.nowVisible());
    state.setNowVisible(nowVisible);
    QCOMPARE(state.toastInset(), inset);
}

void tst_HomeState::sheetsAndTargets()
{
    for (const HomeState::Sheet sheet :
         {HomeState::Sheet::search, HomeState::Sheet::settings, HomeState::Sheet::notifications,
          HomeState::Sheet::calendars, HomeState::Sheet::ask})
        QCOMPARE(HomeState::sheetFromRaw(HomeState::rawValue(sheet)), sheet);
    QCOMPARE(HomeState::rawValue(HomeState::Sheet::notifications), QStringLiteral("notifications"));
    // Raw values are matched with their case: "search" is known, "Search" is not.
    QCOMPARE(HomeState::sheetFromRaw(QStringLiteral("Search")), std::nullopt);
    QCOMPARE(HomeState::sheetFromRaw(QString()), std::nullopt);

    const QDateTime at = berlin(2026, 3, 11, 9);
    const HomeState::AddTarget one{at, QStringLiteral("Lunch")};
    // The same instant written in UTC, 08:00 for 09:00 in Berlin, and with another text. The ids
    // must still be equal, so an id depends on the moment alone.
    const HomeState::AddTarget other{at.toUTC(), QStringLiteral("Dinner")};
    QCOMPARE(one.id(), other.id());
    QCOMPARE(one.id(), dateT(at));
    // One second is enough for a new id. The outer parentheses are needed because the comma inside
    // the braces would otherwise split the macro's argument.
    QVERIFY((HomeState::AddTarget{at.addSecs(1), QString()}.id() != one.id()));
    QCOMPARE(HomeState::WeatherPick{at}.id(), dateT(at));
    QCOMPARE(HomeState::nowAnchor, QPointF(0.5, 0.4));
    QCOMPARE(HomeState::dayID(QStringLiteral("20260311")), QStringLiteral("day|20260311"));
}

void tst_HomeState::entryOpenIsReadOnce()
{
    HomeWorld world;
    CalendarStore &store = world.makeStore();
    {
        // The block ends this first state before the key is written, so it only ever sees the key
        // unset.
        HomeState state(store, &world.invites);
        QVERIFY(!state.entryOpen());
    }
    Defaults::standard().setValue(QString::fromLatin1(HomeState::entryShotKey), true);
    HomeState state(store, &world.invites);
    QVERIFY(state.entryOpen());
    Defaults::standard().setValue(QString::fromLatin1(HomeState::entryShotKey), false);
    // The flag was taken when the state was built, so a later change to the key doesn't reach a
    // living state.
    QVERIFY(state.entryOpen());
    // The view never writes the key.
    QCOMPARE(Defaults::standard().boolValue(QString::fromLatin1(HomeState::entryShotKey)), false);
}

void tst_HomeState::sidewaysPhoneGridAndRail()
{
    HomeWorld world;
    PlatformScope scope(answers(false, true));
    HomeState state(world.makeStore(), &world.invites);
    state.sizeChanged({844, 390});
    QCOMPARE(state.layoutKind(), Kind::sidewaysPhone);

    const QDateTime focus = berlin(2026, 3, 12, 8);
    state.setFocus(focus);
    state.setGridMonth(berlin(2026, 5, 1));
    state.goToday(true);
    // Set again after goToday, so that the grid is compared with a known day and not with wherever
    // the jump led.
    state.setFocus(focus);
    // The values are a snapshot but the callbacks act on `state` itself: grid.todayPing was taken
    // at 1, while onToday below raises the state's own count to 2. The state must outlive these
    // arguments.
    HomeState::GridArguments grid = state.landscapeArguments();
    QCOMPARE(grid.focus, focus);
    QCOMPARE(grid.dayCount, std::nullopt);
    QCOMPARE(grid.firstWeekday, std::nullopt);
    QVERIFY(grid.chrome);
    QVERIFY(!grid.fitHours);
    QVERIFY(!grid.onWeather);
    QCOMPARE(grid.todayPing, 1);

    Occurrence lunch;
    lunch.id = QStringLiteral("lunch");
    lunch.title = QStringLiteral("Lunch");
    grid.onOpen(lunch);
    QCOMPARE(state.selected()->id, QStringLiteral("lunch"));
    grid.onToday();
    QCOMPARE(state.todayPing(), 2);
    grid.onAdd(berlin(2026, 3, 13, 15));
    QCOMPARE(state.adding()->day, berlin(2026, 3, 13, 15));
    QCOMPARE(state.adding()->text, QString());
    // Given a value first, so that the check after onFocus shows the month being cleared and not
    // merely unset.
    state.setGridMonth(berlin(2026, 5, 1));
    grid.onFocus(berlin(2026, 3, 20));
    QCOMPARE(state.focus(), berlin(2026, 3, 20));
    QCOMPARE(state.gridMonth(), std::nullopt);
    // The first agenda.today comes from the goToday call above, the second from onToday. Adding an
    // event or moving the focus counts nothing.
    QCOMPARE(world.counted(), (QStringList{QStringLiteral("agenda.today"), QStringLiteral("event.open"),
                                           QStringLiteral("agenda.today")}));

    const QList<HomeState::RailItem> rail = state.sidewaysRailTop();
    QCOMPARE(rail.size(), 3);
    QStringList labels, images;
    for (const HomeState::RailItem &item : rail) {
        labels << item.label;
        images << item.systemImage;
        QCOMPARE(item.badge, 0);
    }
    QCOMPARE(labels, (QStringList{"Ask AI", "Search", "Add an event"}));
    QCOMPARE(images, (QStringList{"sparkles", "magnifyingglass", "plus"}));
    rail[0].action();
    QCOMPARE(state.sheet(), HomeState::Sheet::ask);
    rail[1].action();
    QCOMPARE(state.sheet(), HomeState::Sheet::search);
    QCOMPARE(world.counted().last(), QStringLiteral("search.open"));
    // The target still holds 13 March at 15:00 from onAdd, while the focus has moved to the 20th,
    // so a match with the focus proves that a new target was set.
    rail[2].action();
    QCOMPARE(state.adding()->day, state.focus());
    QCOMPARE(state.adding()->text, QString());
}

void tst_HomeState::aLoadBuildsTheAgendaOnceOnTheNextTurn()
{
    HomeWorld world;
    world.write({QStringLiteral("review"), QStringLiteral("Review"), berlin(2026, 3, 11, 14),
                 berlin(2026, 3, 11, 15)});
    CalendarStore &store = world.makeStore(14, 5, false);
    HomeState state(store, &world.invites);
    // Attached before the load is awaited, so it sees each rebuild the load causes.
    QSignalSpy rebuilt(&state, &HomeState::daysChanged);
    // What the agenda held when the store said it had loaded: the store's own turn.
    std::optional<qsizetype> daysAtLoad;
    // In the same thread the lambda runs inside the store's signal, so it records the agenda as it
    // stands in that very turn.
    connect(&store, &CalendarStore::loadedChanged, this, [&] {
        if (store.loaded()) daysAtLoad = state.days().size();
    });
    QVERIFY(world.waitForLoad());
    // Still empty if the store never reported a load; checked before the value is read.
    QVERIFY(daysAtLoad);
    // Zero days here, while the store has already loaded, shows that the rebuild was put off to a
    // later turn. Together with the single daysChanged below, it pins down one rebuild per load.
    QCOMPARE(*daysAtLoad, qsizetype(0));
    QTRY_VERIFY_WITH_TIMEOUT(!state.days().isEmpty(), 20000);
    QCOMPARE(rebuilt.size(), 1);
    bool review = false;
    // Other kinds of row share the list with events, so the kind is tested before occurrence() is
    // asked for.
    for (const AgendaDay &day : state.days())
        for (const AgendaDay::Row &row : day.rows)
            review =
                review || (row.kind == AgendaDay::Row::Kind::event && row.occurrence().title == "Review");
    QVERIFY(review);
}

QTEST_MAIN(tst_HomeState)
#include "tst_HomeState.moc"
