#include "calendar/grids/LandscapeGrid.h"
#include "calendar/grids/MonthBoard.h"
#include "calendar/grids/MonthGrid.h"
#include "calendar/home/AgendaList.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/PortraitHeader.h"
#include "calendar/home/WideLayout.h"
#include "calendar/home/WideMain.h"
#include "calendar/shell/SidebarRow.h"
#include "calendar/shell/UpNextList.h"
#include "calendar/shell/WideSidebar.h"
#include "calendar/understanding/Duplicates.h"
#include "calendar/understanding/DuplicatesCard.h"
#include "calendar/understanding/MorningBriefCard.h"
#include "platform/Defaults.h"

#include <QAbstractButton>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeWorld;

namespace {
constexpr const char *keepTitle = "Daily review";
// Look-alike pairs 20, 30 and 40 days from today: the duplicate scan reads 45 days from today.
const QList<int> keepPairDays{20, 30, 40};
constexpr int keepWideWidth = 1400;
constexpr int keepNarrowWidth = 600;

void keepKeys(const QString &keys)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

// Today is 14 December 2026, 10:30 in Berlin. A daily event from four years before today to four years
// after it, 14:00 to 15:00 Berlin: every day shown anywhere has exactly one, and today's is still to
// come. And on days 20, 30 and 40 from today, one meeting written twice under two spellings of its
// title: a pair the duplicates card offers.
void writeDaily(HomeWorld &world)
{
    world.now = berlin(2026, 12, 14, 10, 30);
    const QDate from = world.now.date().addYears(-4);
    world.write(test::HomeEvent(QStringLiteral("daily-review"), QString::fromLatin1(keepTitle),
                                berlin(from.year(), from.month(), from.day(), 14),
                                berlin(from.year(), from.month(), from.day(), 15), false,
                                QStringLiteral("RRULE:FREQ=DAILY;COUNT=2930\n")));
    for (int days : keepPairDays) {
        const QDate on = world.now.date().addDays(days);
        const QDateTime start = berlin(on.year(), on.month(), on.day(), 9);
        world.write(test::HomeEvent(QStringLiteral("atlas-%1").arg(days), QStringLiteral("Atlas review"),
                                    start, start.addSecs(3600)));
        world.write(test::HomeEvent(QStringLiteral("atlas-copy-%1").arg(days),
                                    QStringLiteral("Atlas-Review!"), start, start.addSecs(3600)));
    }
}

// The whole home view in a shown, active window: the wide layout with its sidebar, or below 900 pixels
// the narrow one (the compact month, folded to its week, over the agenda).
struct KeepWindow
{
    KeepWindow(CalendarStore &store, int width)
    {
        HomeView::setLaunchArgumentsForTests(QStringList{QStringLiteral("app"), QStringLiteral("-noTour")});
        Defaults::standard().setValue(QString::fromLatin1(HomeState::sidebarKey), true);
        Defaults::standard().setValue(QString::fromLatin1(HomeState::expandedKey), false);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        home = new HomeView(store, &window);
        column->addWidget(home);
        window.resize(width, 900);
        window.show();
        window.activateWindow();
    }
    // Whether the window came to the front; the keys then go to the home view.
    [[nodiscard]] bool active()
    {
        if (!QTest::qWaitForWindowActive(&window, 60000)) return false;
        home->setFocus();
        return true;
    }
    ~KeepWindow()
    {
        HomeView::setLaunchArgumentsForTests(std::nullopt);
        for (const char *key : {HomeState::wideViewKey, HomeState::sidebarKey, HomeState::expandedKey})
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

// What today's readers fail to show now: the duplicate finder's three pairs (which the card reads, the
// sidebar's or the agenda's under today), and in the wide layout today's fourteen days in the sidebar,
// today in the brief and the pairs on the sidebar's card. Empty when all is there.
QStringList todayGaps(HomeView &home, const QDate &today)
{
    QStringList gaps;
    if (Duplicates::shared().pairs().size() != keepPairDays.size())
        gaps.append(QStringLiteral("the finder offers %1 pairs").arg(Duplicates::shared().pairs().size()));
    WideLayout *wide = home.wideLayout();
    if (!wide) return gaps;
    WideSidebar *side = wide->sidebar();
    if (!side) return gaps << QStringLiteral("no sidebar");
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
    const DuplicatesCard *card = side->duplicatesCard();
    const QString cardTitle = DuplicatesCard::title(
        Duplicates::Shown{.events = keepPairDays.size(), .times = 2 * keepPairDays.size(), .each = 2},
        !card->isOpen());
    if (card->isHidden() || card->headerText() != cardTitle)
        gaps.append(
            QStringLiteral("the card says \"%1\"").arg(card->isHidden() ? QString() : card->headerText()));
    return gaps;
}

// The days the main view shows now, each with whether its daily event shows on it: the week or day
// grid's page or the month or quarter board's weeks in the wide layout; the compact month's days and
// the agenda's focused day in the narrow one.
QList<std::pair<QString, bool>> shownDays(HomeView &home)
{
    QList<std::pair<QString, bool>> out;
    if (WideLayout *wide = home.wideLayout()) {
        WideMain *main = wide->main();
        if (LandscapeGrid *grid = main->grid()) {
            for (int i = 0; i < grid->page().dayCount; ++i) {
                const QDate day = grid->page().firstDay.addDays(i);
                out.append(
                    {QStringLiteral("grid ") + day.toString(Qt::ISODate), keepHas(grid->timed(day), day)});
            }
        } else if (MonthBoard *board = main->board()) {
            for (const QList<QDate> &week : board->weeks())
                for (const QDate &day : week)
                    out.append({QStringLiteral("board ") + day.toString(Qt::ISODate),
                                keepHas(board->items(day), day)});
        }
        return out;
    }
    if (const MonthGrid *grid = home.monthGrid())
        for (const QList<MonthDayCell> &row : grid->cells())
            for (const MonthDayCell &cell : row)
                out.append(
                    {QStringLiteral("compact month ") + cell.day.toString(Qt::ISODate), cell.busy > 0});
    if (AgendaList *agenda = home.agenda()) {
        const QDate focus = home.state().focus().toTimeZone(QTimeZone::systemTimeZone()).date();
        QList<Occurrence> listed;
        for (const AgendaList::Item &item : agenda->rows())
            if (item.kind == AgendaList::Item::Kind::event) listed.append(item.occurrence());
        out.append({QStringLiteral("agenda ") + focus.toString(Qt::ISODate), keepHas(listed, focus)});
    }
    return out;
}

// Looks at the window at every turn of the event loop while it runs, and at every list the store
// publishes: today's readers must never lack anything (not for one turn), and a shown day that has
// shown its event must keep it while it stays shown.
class KeepWatch : public QObject
{
public:
    KeepWatch(HomeView &home, const QDate &today) : m_home(home), m_today(today)
    {
        m_turn.setInterval(0);
        connect(&m_turn, &QTimer::timeout, this, &KeepWatch::look);
        // Each list the store publishes holds today's days: what the sidebar, the brief and the
        // duplicate scan (45 days) read of it on the turns after.
        connect(&home.state().store(), &CalendarStore::occurrencesChanged, this, [this] {
            const OccurrenceList &list = m_home.state().store().occurrences();
            const QList<Occurrence> all(list.cbegin(), list.cend());
            for (int i = 0; i < int(Duplicates::windowSeconds / 86400); ++i)
                if (!keepHas(all, m_today.addDays(i)))
                    fail(QStringLiteral("a published list lacks ") +
                         m_today.addDays(i).toString(Qt::ISODate));
        });
        m_turn.start();
    }
    // What was missing for a moment, or is missing now: empty when nothing was.
    [[nodiscard]] QStringList faults() const { return m_faults; }
    // Whether everything shows now.
    [[nodiscard]] bool whole()
    {
        look();
        if (!todayGaps(m_home, m_today).isEmpty()) return false;
        const WideLayout *wide = m_home.wideLayout();
        if (wide && wide->sidebar() && wide->sidebar()->upNext()->building()) return false;
        const QList<std::pair<QString, bool>> days = shownDays(m_home);
        return !days.isEmpty() &&
               std::all_of(days.cbegin(), days.cend(), [](const auto &day) { return day.second; });
    }
    // Waits until everything shows; answers what did not, or blanked meanwhile.
    [[nodiscard]] QStringList settle()
    {
        (void)QTest::qWaitFor([this] { return whole(); }, 60000);
        QStringList out = m_faults;
        for (const QString &gap : todayGaps(m_home, m_today))
            out.append(QStringLiteral("still: ") + gap);
        for (const auto &[day, shown] : shownDays(m_home))
            if (!shown) out.append(QStringLiteral("still: ") + day + QStringLiteral(" lacks its event"));
        return out;
    }

private:
    void fail(const QString &fault)
    {
        if (m_faults.size() < 8 && !m_faults.contains(fault)) m_faults.append(fault);
    }
    void look()
    {
        // Today's readers change only with the list: until the first list is whole, nothing is judged.
        const QStringList gaps = todayGaps(m_home, m_today);
        if (m_todayWhole)
            for (const QString &gap : gaps)
                fail(QStringLiteral("blank for a turn: ") + gap);
        if (gaps.isEmpty()) m_todayWhole = true;
        QHash<QString, bool> now;
        for (const auto &[day, shown] : shownDays(m_home)) {
            now.insert(day, shown);
            if (!shown && m_shown.value(day))
                fail(day + QStringLiteral(" blanked after it showed its event"));
        }
        // A day that left the view and comes back starts afresh.
        for (auto it = now.begin(); it != now.end(); ++it)
            it.value() = it.value() || m_shown.value(it.key());
        m_shown = now;
    }

    HomeView &m_home;
    QDate m_today;
    QTimer m_turn;
    bool m_todayWhole = false;
    QHash<QString, bool> m_shown; // the days shown at the last look, and whether each showed its event
    QStringList m_faults;
};

// A month page of the narrow layout, as a person turns it: swipes across the compact month (folded to
// a week) to the next or previous month, until the week shown is not the focused day's, then a tap on
// the first day of that month there.
void narrowPage(HomeView &home, int step)
{
    // The compact month is made again as its month, the focus or its marks change: each gesture goes
    // to the one on screen.
    const auto shownGrid = [&home] { return home.monthGrid() && home.monthGrid()->isVisible(); };
    const QDate focus = home.state().focus().toTimeZone(QTimeZone::systemTimeZone()).date();
    const auto showsFocus = [&home, &focus] {
        const QList<QList<MonthDayCell>> &rows = home.monthGrid()->cells();
        return std::any_of(rows.cbegin(), rows.cend(), [&focus](const QList<MonthDayCell> &row) {
            return std::any_of(row.cbegin(), row.cend(),
                               [&focus](const MonthDayCell &c) { return c.day == focus; });
        });
    };
    QTRY_VERIFY(shownGrid());
    for (int swipes = 0; swipes == 0 || showsFocus(); ++swipes) {
        QVERIFY2(swipes < 3, "the compact month keeps showing the focused week");
        MonthGrid *grid = home.monthGrid();
        const std::optional<QDateTime> month = home.state().gridMonth();
        const QPoint middle = grid->rect().center();
        const QPoint across(step > 0 ? -180 : 180, 0);
        QTest::mousePress(grid, Qt::LeftButton, {}, middle);
        QTest::mouseMove(grid, middle + across / 2);
        QTest::mouseRelease(grid, Qt::LeftButton, {}, middle + across);
        QTRY_VERIFY(home.state().gridMonth() != month);
        QTRY_VERIFY(shownGrid());
    }
    MonthGrid *grid = home.monthGrid();
    QDate target;
    for (const QList<MonthDayCell> &row : grid->cells())
        for (const MonthDayCell &cell : row)
            if (cell.inMonth && (!target.isValid() || cell.day < target)) target = cell.day;
    QVERIFY(target.isValid());
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(target).center());
    QTRY_COMPARE(home.state().focus().toTimeZone(QTimeZone::systemTimeZone()).date(), target);
}
} // namespace

// The calendar window over real calendar files, paged as a person pages it, with the keyboard in the
// wide layout and with the compact month in the narrow one: whatever view shows and wherever it was
// paged, today's readers (the sidebar's fourteen days, the brief, the duplicates card) never lack a day,
// not for one turn, and every day the view shows has its events and keeps them.
class gui_PagingKeepsToday : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void quarterThenWeek();
    void pagingKeepsEveryShownDay_data();
    void pagingKeepsEveryShownDay();
    void duplicatesStayOnTheCardAfterPagingBack_data();
    void duplicatesStayOnTheCardAfterPagingBack();
};

void gui_PagingKeepsToday::quarterThenWeek()
{
    HomeWorld world;
    writeDaily(world);
    KeepWindow w(world.makeStore(), keepWideWidth);
    QVERIFY(w.active());
    WideMain *main = w.home->wideLayout()->main();
    const QDate today = world.now.date();
    KeepWatch watch(*w.home, today);
    QStringList faults = watch.settle();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char(' '))));
    keepKeys(QStringLiteral("ctrl+4"));
    QTRY_COMPARE(main->scope(), QStringLiteral("quarter"));
    faults = watch.settle();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char(' '))));
    keepKeys(QStringLiteral("ctrl+2"));
    QTRY_COMPARE(main->scope(), QStringLiteral("week"));
    faults = watch.settle();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char(' '))));
    // The week shown is today's.
    const PageGeometry &page = main->grid()->page();
    QVERIFY(page.firstDay <= today && today < page.firstDay.addDays(page.dayCount));
}

void gui_PagingKeepsToday::pagingKeepsEveryShownDay_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("width");
    QTest::addRow("quarter") << "ctrl+4"
                             << "quarter" << 12 << keepWideWidth;
    QTest::addRow("month") << "ctrl+3"
                           << "month" << 12 << keepWideWidth;
    QTest::addRow("week") << "ctrl+2"
                          << "week" << 12 << keepWideWidth;
    QTest::addRow("day") << "ctrl+1"
                         << "day" << 12 << keepWideWidth;
    // Below 900 pixels: month pages of the compact month, each landing the agenda on a day.
    QTest::addRow("narrow") << QString() << QString() << 6 << keepNarrowWidth;
}

void gui_PagingKeepsToday::pagingKeepsEveryShownDay()
{
    QFETCH(QString, keys);
    QFETCH(QString, scope);
    QFETCH(int, pages);
    QFETCH(int, width);
    HomeWorld world;
    writeDaily(world);
    KeepWindow w(world.makeStore(), width);
    QVERIFY(w.active());
    HomeState &state = w.home->state();
    const QDate today = world.now.date();
    const bool narrow = width < 900;
    QCOMPARE(w.home->shownLayout(), narrow ? HomeLayout::Kind::portrait : HomeLayout::Kind::wide);
    KeepWatch watch(*w.home, today);
    if (!narrow) {
        keepKeys(keys);
        QTRY_COMPARE(w.home->wideLayout()->main()->scope(), scope);
    }
    QStringList faults = watch.settle();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char(' '))));
    // Forward, then back past today as far again.
    const QDateTime start = state.focus();
    for (const int step : {1, -1}) {
        for (int i = 1; i <= (step > 0 ? pages : 2 * pages); ++i) {
            const QDateTime before = state.focus();
            if (narrow) {
                narrowPage(*w.home, step);
                if (QTest::currentTestFailed()) return;
            } else {
                keepKeys(step > 0 ? QStringLiteral("Right") : QStringLiteral("Left"));
            }
            QTRY_VERIFY(state.focus() != before);
            faults = watch.settle();
            QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("page %1 %2: ").arg(step).arg(i) +
                                                  faults.join(QLatin1Char(' '))));
        }
        QVERIFY(step > 0 ? state.focus() > start.addDays(pages - 1)
                         : state.focus() < start.addDays(1 - pages));
    }
    if (!narrow) return;
    // Back on today, the agenda's card under today offers the pairs as they were.
    QTest::mouseClick(w.home->header()->todayButton(), Qt::LeftButton);
    const QString dupes = QStringLiteral("dupes|") + today.toString(QStringLiteral("yyyyMMdd"));
    QTRY_VERIFY(qobject_cast<DuplicatesCard *>(w.home->agenda()->rowWidget(dupes)));
    const auto *card = qobject_cast<DuplicatesCard *>(w.home->agenda()->rowWidget(dupes));
    QCOMPARE(card->headerText(), DuplicatesCard::title(Duplicates::Shown{.events = keepPairDays.size(),
                                                                         .times = 2 * keepPairDays.size(),
                                                                         .each = 2},
                                                       false));
    faults = watch.settle();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char(' '))));
}

void gui_PagingKeepsToday::duplicatesStayOnTheCardAfterPagingBack_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<int>("pages");
    // Far enough back that the window's end is cut to the page's margin, short of the pairs.
    QTest::addRow("eight weeks") << "ctrl+2"
                                 << "week" << 8;
    QTest::addRow("three months") << "ctrl+3"
                                  << "month" << 3;
    QTest::addRow("three quarters") << "ctrl+4"
                                    << "quarter" << 3;
}

// The sidebar's card offers the look-alike pairs 20 to 40 days ahead while the grid pages back.
void gui_PagingKeepsToday::duplicatesStayOnTheCardAfterPagingBack()
{
    QFETCH(QString, keys);
    QFETCH(QString, scope);
    QFETCH(int, pages);
    HomeWorld world;
    writeDaily(world);
    KeepWindow w(world.makeStore(), keepWideWidth);
    QVERIFY(w.active());
    keepKeys(keys);
    QTRY_COMPARE(w.home->wideLayout()->main()->scope(), scope);
    const DuplicatesCard *card = w.home->wideLayout()->sidebar()->duplicatesCard();
    const QString offered = DuplicatesCard::title(
        Duplicates::Shown{.events = keepPairDays.size(), .times = 2 * keepPairDays.size(), .each = 2}, true);
    QTRY_COMPARE(card->headerText(), offered);
    HomeState &state = w.home->state();
    for (int i = 0; i < pages; ++i) {
        const QDateTime before = state.focus();
        keepKeys(QStringLiteral("Left"));
        QTRY_VERIFY(state.focus() != before);
    }
    CalendarStore &store = state.store();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDate shown = state.focus().toTimeZone(zone).date();
    const QDateTime from = world.now.date().startOfDay(zone);
    const QDateTime to = from.addMSecs(qint64(Duplicates::windowSeconds * 1000));
    // The last page's days are in, and the duplicate finder has read the list they came in: the 45
    // days from today it keeps are those of the list.
    const auto scanned = [&] {
        const OccurrenceList &list = store.occurrences();
        if (!keepHas(QList<Occurrence>(list.cbegin(), list.cend()), shown)) return false;
        QSet<QString> listed;
        for (const Occurrence &o : list)
            if (o.end > from && o.start < to) listed.insert(o.id);
        QSet<QString> read;
        for (const Occurrence &o : Duplicates::shared().lastItems())
            read.insert(o.id);
        return listed == read;
    };
    QTRY_VERIFY(scanned());
    // The card still offers every pair.
    QVERIFY(!card->isHidden());
    QCOMPARE(card->headerText(), offered);
}

QTEST_MAIN(gui_PagingKeepsToday)
#include "gui_PagingKeepsToday.moc"
