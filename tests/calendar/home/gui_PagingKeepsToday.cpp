#include "calendar/grids/LandscapeGrid.h"
#include "calendar/grids/MonthBoard.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/WideLayout.h"
#include "calendar/home/WideMain.h"
#include "calendar/shell/SidebarRow.h"
#include "calendar/shell/UpNextList.h"
#include "calendar/shell/WideSidebar.h"
#include "calendar/understanding/MorningBriefCard.h"
#include "platform/Defaults.h"

#include <QProcess>
#include <QTest>
#include <QVBoxLayout>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeWorld;

namespace {
constexpr const char *keepTitle = "Daily review";

void keepKeys(const QString &keys)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

// A daily event from four years before today to four years after it, 14:00 to 15:00 Berlin:
// every day shown anywhere has exactly one, and today's is still to come at 10:30.
void writeDaily(const HomeWorld &world)
{
    const QDate from = world.now.date().addYears(-4);
    world.write(test::HomeEvent(QStringLiteral("daily-review"), QString::fromLatin1(keepTitle),
                                berlin(from.year(), from.month(), from.day(), 14),
                                berlin(from.year(), from.month(), from.day(), 15), false,
                                QStringLiteral("RRULE:FREQ=DAILY;COUNT=2930\n")));
}

// The whole home view in a shown, active window of the wide layout, its sidebar on.
struct KeepWindow
{
    explicit KeepWindow(CalendarStore &store)
    {
        HomeView::setLaunchArgumentsForTests(QStringList{QStringLiteral("app"), QStringLiteral("-noTour")});
        Defaults::standard().setValue(QString::fromLatin1(HomeState::sidebarKey), true);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        home = new HomeView(store, &window);
        column->addWidget(home);
        window.resize(1400, 900);
        window.show();
        window.activateWindow();
    }
    ~KeepWindow()
    {
        HomeView::setLaunchArgumentsForTests(std::nullopt);
        for (const char *key : {HomeState::wideViewKey, HomeState::sidebarKey})
            Defaults::standard().remove(QString::fromLatin1(key));
    }
    QWidget window;
    HomeView *home;
};

bool keepHas(const QList<Occurrence> &list, const QDate &day)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    return std::any_of(list.cbegin(), list.cend(), [&](const Occurrence &o) {
        return o.title == QLatin1String(keepTitle) && o.start.toTimeZone(zone).date() == day;
    });
}

// What the window fails to show now: today's fourteen days in the sidebar, today in the brief and the
// daily event on every day the main view shows. Empty when all is there.
QStringList keepGaps(HomeView &home, const QDate &today)
{
    QStringList gaps;
    WideLayout *wide = home.wideLayout();
    if (!wide) return {QStringLiteral("no wide layout")};
    WideSidebar *side = wide->sidebar();
    if (!side) return {QStringLiteral("no sidebar")};
    QList<Occurrence> listed;
    for (const SidebarRow *row : side->upNext()->rows())
        listed.append(row->occurrence());
    for (int i = 0; i < 14; ++i)
        if (!keepHas(listed, today.addDays(i)))
            gaps.append(QStringLiteral("sidebar lacks ") + today.addDays(i).toString(Qt::ISODate));
    const MorningBriefCard *brief = side->briefCard();
    const QString briefLine =
        brief && !brief->brief().lines.isEmpty() ? brief->brief().lines.first() : QString();
    if (briefLine != QLatin1String("One event left today."))
        gaps.append(QStringLiteral("brief says \"%1\"").arg(briefLine));

    WideMain *main = wide->main();
    QList<QDate> shown;
    if (LandscapeGrid *grid = main->grid()) {
        for (int i = 0; i < grid->page().dayCount; ++i)
            if (!keepHas(grid->timed(grid->page().firstDay.addDays(i)), grid->page().firstDay.addDays(i)))
                gaps.append(QStringLiteral("grid lacks ") +
                            grid->page().firstDay.addDays(i).toString(Qt::ISODate));
    } else if (MonthBoard *board = main->board()) {
        for (const QList<QDate> &week : board->weeks())
            for (const QDate &day : week)
                if (!keepHas(board->items(day), day))
                    gaps.append(QStringLiteral("board lacks ") + day.toString(Qt::ISODate));
    } else {
        gaps.append(QStringLiteral("no grid or board"));
    }
    CalendarStore &store = home.state().store();
    if (!gaps.isEmpty())
        gaps.prepend(QStringLiteral("window %1 to %2:")
                         .arg(store.windowStart().date().toString(Qt::ISODate),
                              store.windowEnd().date().toString(Qt::ISODate)));
    return gaps;
}

// Waits until the store published its window and the window shows it, then answers what is missing.
QStringList keepSettledGaps(HomeView &home, const QDate &today)
{
    CalendarStore &store = home.state().store();
    (void)QTest::qWaitFor(
        [&] {
            const WideSidebar *side = home.wideLayout() ? home.wideLayout()->sidebar() : nullptr;
            return store.loadedRange() == CalendarStore::Range{store.windowStart(), store.windowEnd()} &&
                   side && !side->upNext()->building();
        },
        10000);
    QStringList gaps;
    // The sidebar and the views take the store's new list a turn or two after it publishes.
    (void)QTest::qWaitFor(
        [&] {
            gaps = keepGaps(home, today);
            return gaps.isEmpty();
        },
        3000);
    return gaps;
}
} // namespace

// The calendar window over real calendar files, paged as a person pages it with the keyboard: whatever
// view shows and wherever it was paged, the sidebar keeps today's fourteen days and the brief today,
// and every day the view shows has its events.
class gui_PagingKeepsToday : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void quarterThenWeek();
    void pagingKeepsEveryShownDay_data();
    void pagingKeepsEveryShownDay();
};

void gui_PagingKeepsToday::quarterThenWeek()
{
    HomeWorld world;
    world.now = berlin(2026, 12, 14, 10, 30);
    writeDaily(world);
    KeepWindow w(world.makeStore());
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.home->setFocus();
    WideMain *main = w.home->wideLayout()->main();
    const QDate today = world.now.date();
    keepKeys(QStringLiteral("ctrl+4"));
    QTRY_COMPARE(main->scope(), QStringLiteral("quarter"));
    QStringList gaps = keepSettledGaps(*w.home, today);
    QVERIFY2(gaps.isEmpty(), qPrintable(gaps.join(QLatin1Char(' '))));
    keepKeys(QStringLiteral("ctrl+2"));
    QTRY_COMPARE(main->scope(), QStringLiteral("week"));
    gaps = keepSettledGaps(*w.home, today);
    QVERIFY2(gaps.isEmpty(), qPrintable(gaps.join(QLatin1Char(' '))));
    // The week shown is today's.
    const PageGeometry &page = main->grid()->page();
    QVERIFY(page.firstDay <= today && today < page.firstDay.addDays(page.dayCount));
}

void gui_PagingKeepsToday::pagingKeepsEveryShownDay_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<int>("pages");
    QTest::addRow("quarter") << "ctrl+4"
                             << "quarter" << 12;
    QTest::addRow("month") << "ctrl+3"
                           << "month" << 12;
    QTest::addRow("week") << "ctrl+2"
                          << "week" << 12;
    QTest::addRow("day") << "ctrl+1"
                         << "day" << 12;
}

void gui_PagingKeepsToday::pagingKeepsEveryShownDay()
{
    QFETCH(QString, keys);
    QFETCH(QString, scope);
    QFETCH(int, pages);
    HomeWorld world;
    world.now = berlin(2026, 12, 14, 10, 30);
    writeDaily(world);
    KeepWindow w(world.makeStore());
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.home->setFocus();
    HomeState &state = w.home->state();
    const QDate today = world.now.date();
    keepKeys(keys);
    QTRY_COMPARE(w.home->wideLayout()->main()->scope(), scope);
    QStringList gaps = keepSettledGaps(*w.home, today);
    QVERIFY2(gaps.isEmpty(), qPrintable(gaps.join(QLatin1Char(' '))));
    // Forward, then back past today as far again.
    for (const auto &[key, count] :
         {std::pair{QStringLiteral("Right"), pages}, std::pair{QStringLiteral("Left"), 2 * pages}}) {
        for (int i = 1; i <= count; ++i) {
            const QDateTime before = state.focus();
            keepKeys(key);
            QTRY_VERIFY(state.focus() != before);
            gaps = keepSettledGaps(*w.home, today);
            QVERIFY2(gaps.isEmpty(),
                     qPrintable(QStringLiteral("%1 %2: ").arg(key).arg(i) + gaps.join(QLatin1Char(' '))));
        }
    }
}

QTEST_MAIN(gui_PagingKeepsToday)
#include "gui_PagingKeepsToday.moc"
