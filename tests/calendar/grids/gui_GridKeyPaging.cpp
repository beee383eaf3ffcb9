// The week grid paged with the arrow keys as a person pages it, in a window under a window manager:
// every page that lands shows all its days' events, and they stay where they landed.
#include "calendar/grids/DayColumn.h"
#include "calendar/grids/EventBlock.h"
#include "calendar/grids/LandscapeGrid.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/WideLayout.h"
#include "calendar/home/WideMain.h"
#include "calendar/paging/SlideBox.h"
#include "platform/Defaults.h"
#include "support/VdirFixture.h"

#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeEvent;
using test::HomeWorld;

namespace {
// A shown, active top-level window filled by a home view on its week.
struct KeyPagingWindow
{
    explicit KeyPagingWindow(CalendarStore &store)
    {
        HomeView::setLaunchArgumentsForTests(QStringList{QStringLiteral("app"), QStringLiteral("-noTour")});
        Defaults::standard().setValue(QString::fromLatin1(HomeState::wideViewKey), QStringLiteral("week"));
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        home = new HomeView(store, &window);
        column->addWidget(home);
        window.resize(1400, 900);
        window.show();
        window.activateWindow();
    }
    ~KeyPagingWindow()
    {
        HomeView::setLaunchArgumentsForTests(std::nullopt);
        Defaults::standard().remove(QString::fromLatin1(HomeState::wideViewKey));
    }
    [[nodiscard]] LandscapeGrid *grid() const { return home->wideLayout()->main()->grid(); }

    QWidget window;
    HomeView *home = nullptr;
};

// Six events on every day from four weeks before to twelve weeks after the world's today, three of
// them overlapping so that the columns have lanes.
void writeWeeks(const HomeWorld &world)
{
    const QDate today = world.now.date();
    for (int d = -28; d < 84; ++d) {
        const QDate day = today.addDays(d);
        const auto at = [&](int h, int m) { return berlin(day.year(), day.month(), day.day(), h, m); };
        const QString key = day.toString(u"yyyyMMdd");
        world.write(HomeEvent(QStringLiteral("a") + key, QStringLiteral("Standup"), at(9, 0), at(9, 30)));
        world.write(HomeEvent(QStringLiteral("b") + key, QStringLiteral("Review"), at(10, 0), at(11, 30)));
        world.write(HomeEvent(QStringLiteral("c") + key, QStringLiteral("Pairing"), at(10, 30), at(12, 0)));
        world.write(HomeEvent(QStringLiteral("d") + key, QStringLiteral("Design"), at(11, 0), at(12, 30)));
        world.write(HomeEvent(QStringLiteral("e") + key, QStringLiteral("Lunch"), at(13, 0), at(14, 0)));
        world.write(HomeEvent(QStringLiteral("f") + key, QStringLiteral("Wrap-up"), at(17, 0), at(17, 45)));
    }
}

// Presses `key` `times` times through the X server, `delayMs` apart.
void pressKeys(const QString &key, int times, int delayMs)
{
    QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QString::number(delayMs)};
    for (int i = 0; i < times; ++i)
        arguments.append(key);
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), arguments), 0);
}

// Waits until the grid shows the page from `first` at rest, then checks every day of it shows each
// of its timed events as a block.
bool landedWhole(QPointer<LandscapeGrid> &grid, KeyPagingWindow &w, const QDate &first)
{
    const bool rested = QTest::qWaitFor(
        [&] {
            grid = w.grid();
            return grid && grid->page().firstDay == first && !grid->paging().animating() &&
                   grid->paging().slideBox().x() == 0 && grid->prepared();
        },
        60000);
    if (!rested) {
        qWarning("the grid did not come to rest on the page of %s", qPrintable(first.toString(Qt::ISODate)));
        return false;
    }
    for (const QDate &day : grid->page().pageDays) {
        DayColumn *column = grid->column(day);
        const qsizetype expected = grid->timed(day).size();
        const qsizetype shown = column ? column->blocks().size() : -1;
        if (!column || column->pending() || shown != expected || expected == 0) {
            qWarning("%s shows %lld of its %lld events", qPrintable(day.toString(Qt::ISODate)),
                     static_cast<long long>(shown), static_cast<long long>(expected));
            return false;
        }
    }
    return true;
}

// Where each block of the page's days stands, by day and occurrence id.
QHash<QString, QRect> blockPlaces(LandscapeGrid &grid)
{
    QHash<QString, QRect> out;
    for (const QDate &day : grid.page().pageDays)
        if (DayColumn *column = grid.column(day))
            for (EventBlock *block : column->blocks())
                out.insert(day.toString(Qt::ISODate) + QLatin1Char('/') + block->occurrence().id,
                           block->geometry());
    return out;
}

// A calendar of the user's account beside "Work", in its own folder.
void writeCalendar(const QString &folder, const QByteArray &title)
{
    const QString dir =
        HomeWorld::root() + QStringLiteral("ann.lee@example.com/") + folder + QLatin1Char('/');
    test::VdirFixture::write(dir + QStringLiteral("displayname"), title + "\n");
    test::VdirFixture::write(dir + QStringLiteral("color"), "#FF9F0A\n");
}

// One event in `folder`'s calendar.
void writeEventIn(const QString &folder, const HomeEvent &event)
{
    const QByteArray text =
        "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Home Test//EN\nBEGIN:VEVENT\nUID:" + event.uid.toUtf8() +
        "\nDTSTAMP:20260101T000000Z\nDTSTART:" + HomeWorld::stamp(event.start, false) +
        "\nDTEND:" + HomeWorld::stamp(event.end, false) + "\nSUMMARY:" + event.title.toUtf8() +
        "\nEND:VEVENT\nEND:VCALENDAR\n";
    test::VdirFixture::write(HomeWorld::root() + QStringLiteral("ann.lee@example.com/") + folder +
                                 QLatin1Char('/') + event.uid + QStringLiteral(".ics"),
                             text);
}
} // namespace

class gui_GridKeyPaging : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void fastPagesLandWhole_data();
    void fastPagesLandWhole();
    void landedBlocksStayPut();
    void sameEventsKeepTheirLanes();
};

void gui_GridKeyPaging::fastPagesLandWhole_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::addRow("in one burst") << 0;
    QTest::addRow("100 ms apart") << 100;
}

void gui_GridKeyPaging::fastPagesLandWhole()
{
    QFETCH(int, delayMs);
    HomeWorld world;
    writeWeeks(world);
    KeyPagingWindow w(world.makeStore());
    QVERIFY(QTest::qWaitForWindowActive(&w.window, 60000));
    w.home->setFocus();
    QPointer<LandscapeGrid> grid;
    QTRY_VERIFY((grid = w.grid()) && grid->prepared());
    const QDate first = grid->page().firstDay;
    QVERIFY(landedWhole(grid, w, first));

    pressKeys(QStringLiteral("Right"), 5, delayMs);
    QVERIFY(landedWhole(grid, w, first.addDays(35)));
    pressKeys(QStringLiteral("Left"), 5, delayMs);
    QVERIFY(landedWhole(grid, w, first));
}

// Paging far enough to move the store's window: the blocks of the landed page stand where they
// landed once the store's reload of the new window has published.
void gui_GridKeyPaging::landedBlocksStayPut()
{
    HomeWorld world;
    writeWeeks(world);
    KeyPagingWindow w(world.makeStore());
    QVERIFY(QTest::qWaitForWindowActive(&w.window, 60000));
    w.home->setFocus();
    QPointer<LandscapeGrid> grid;
    QTRY_VERIFY((grid = w.grid()) && grid->prepared());
    const QDate first = grid->page().firstDay;
    const QDateTime windowEnd = world.store->windowEnd();

    pressKeys(QStringLiteral("Right"), 10, 100);
    QVERIFY(landedWhole(grid, w, first.addDays(70)));
    const QHash<QString, QRect> landed = blockPlaces(*grid);
    QVERIFY(!landed.isEmpty());
    // The pages moved the window; its reload publishes the same events for the landed days.
    QVERIFY(world.store->windowEnd() > windowEnd);
    QTRY_VERIFY(world.store->loadedRange() &&
                world.store->loadedRange()->second == world.store->windowEnd() && grid->prepared());
    QCOMPARE(blockPlaces(*grid), landed);
}

// Events that start and end together stand in the same lanes whichever order a published list
// gives them: hiding a calendar shows the rest at once from the store's cache (in calendar order)
// and then from the reload (in file order), and neither moves a block.
void gui_GridKeyPaging::sameEventsKeepTheirLanes()
{
    HomeWorld world;
    // "Zeta" sorts after "Work" by title and before it by folder.
    writeCalendar(QStringLiteral("aaa"), "Zeta");
    writeCalendar(QStringLiteral("other"), "Other");
    const QDate today = world.now.date();
    for (int d = -7; d < 14; ++d) {
        const QDate day = today.addDays(d);
        const QDateTime start = berlin(day.year(), day.month(), day.day(), 10, 0);
        const QString key = day.toString(u"yyyyMMdd");
        world.write(
            HomeEvent(QStringLiteral("w") + key, QStringLiteral("Planning"), start, start.addSecs(3600)));
        writeEventIn(QStringLiteral("aaa"), HomeEvent(QStringLiteral("z") + key, QStringLiteral("Review"),
                                                      start, start.addSecs(3600)));
        writeEventIn(QStringLiteral("other"), HomeEvent(QStringLiteral("o") + key, QStringLiteral("Errand"),
                                                        start.addSecs(18000), start.addSecs(19800)));
    }
    CalendarStore &store = world.makeStore();
    KeyPagingWindow w(store);
    QVERIFY(QTest::qWaitForWindowActive(&w.window, 60000));
    QPointer<LandscapeGrid> grid;
    QTRY_VERIFY((grid = w.grid()) && grid->prepared());
    const QDate day = today;
    QCOMPARE(grid->timed(day).size(), 3);
    const auto lanesOf = [&] {
        QHash<QString, QRect> out;
        for (const QDate &d : grid->page().pageDays)
            for (EventBlock *block : grid->column(d)->blocks())
                if (block->occurrence().title != QLatin1String("Errand"))
                    out.insert(d.toString(Qt::ISODate) + QLatin1Char('/') + block->occurrence().id,
                               block->geometry());
        return out;
    };
    const QHash<QString, QRect> before = lanesOf();
    QCOMPARE(before.size(), grid->page().pageDays.size() * 2);

    QString other;
    for (const CalendarRef &c : store.calendars())
        if (c.title == QLatin1String("Other")) other = c.id;
    QVERIFY(!other.isEmpty());
    const qint64 loads = store.loadCount();
    store.setHidden(QSet<QString>{other});
    // Shown at once from the cache.
    QCOMPARE(grid->timed(day).size(), 2);
    QCOMPARE(lanesOf(), before);
    // And again from the reload.
    QTRY_VERIFY(store.loadCount() >= loads + 2);
    QTRY_VERIFY(grid->prepared());
    QCOMPARE(grid->timed(day).size(), 2);
    QCOMPARE(lanesOf(), before);
}

QTEST_MAIN(gui_GridKeyPaging)
#include "gui_GridKeyPaging.moc"
