/*
 * Checks the year view over a small store world: which twelve months it lays out and how it titles
 * them, its columns, day shading, spoken labels, late-built blocks and clicks. The world is made
 * anew for each test, with its clock at 9:00 on 17 March 2025 and two events, and a test that
 * needs a view builds one over that world's store. Counting booked minutes runs on worker threads,
 * so a test that reads them first waits until the view reports itself loaded.
 */
#include "GridStoreWorld.h"
#include "GridTestWorld.h"
#include "calendar/grids/Busyness.h"
#include "calendar/grids/MonthGrid.h"
#include "calendar/grids/YearLegend.h"
#include "calendar/grids/YearView.h"
#include "calendar/look/Theme.h"
#include "platform/WorkerPool.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>
#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using namespace gridtest;

namespace {
// Waits, a step at a time, for the view's first count to land.
bool yearLoaded(const YearView &view)
{
    return QTest::qWaitFor([&] { return view.loaded(); }, tessel::test::mustComeMs);
}

// The match is exact, so `month` must be the first day of its month; any other date gives null.
YearMonth *yearBlock(const YearView &view, const QDate &month)
{
    for (YearMonth *b : view.blocks())
        if (b->month() == month) return b;
    return nullptr;
}

// Finds the day by its rectangle, since accessible cells carry a name but no date here. One date
// can lie in two blocks, so the answer depends on the block: 2 April has a name in April's block
// and is "(hidden)" in March's.
QString yearLabel(const YearMonth &block, const QDate &day)
{
    for (const PaintedCells::Cell &c : block.accessibleCells())
        if (c.rect == block.dayRect(day) && !c.header) return c.name;
    return QStringLiteral("(hidden)");
}
} // namespace

// Qt Test runs `init` and `cleanup` around each test, and around each row of `span`, whose rows
// come from `span_data` by its name.
class tst_YearView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void span_data();
    void span();
    void narrowTitles();
    void wideTitlesAndYear();
    void mondayFirstWeekdayRow();
    void shadingAndOutOfMonthDays();
    void oneColumnAtAccessibilitySizes();
    void labelsGainSpokenLoad();
    void supersededLoadNeverLands();
    void blocksBuildAsTheyComeIntoView();
    void clickPicksDay();

private:
    std::unique_ptr<GridStoreWorld> m_world;
};

void tst_YearView::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void tst_YearView::init()
{
    // The expected month titles and spoken dates are US English, so the locale is set before a
    // test builds its view.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_world = std::make_unique<GridStoreWorld>(at(2025, 3, 17, 9));
    // These lengths are what later checks expect: 9 to 11 is 120 minutes on 18 March, 9 to 15 is
    // 360 on 2 April.
    m_world->add(GridEvent{"two", "Two hours", at(2025, 3, 18, 9), at(2025, 3, 18, 11)});
    m_world->add(GridEvent{"six", "Offsite", at(2025, 4, 2, 9), at(2025, 4, 2, 15)});
}

void tst_YearView::cleanup()
{
    // Views are locals of the tests, so they are gone before the world whose store they use.
    m_world.reset();
    QFont font = QApplication::font();
    // One test enlarges the application's font, which would change the columns and cell heights of
    // the tests after it.
    font.setPointSizeF(10);
    QApplication::setFont(font);
}

// Twelve months from January end in December of the same year, so one year is named; from February
// 2026 they end in January 2027, so two are.
void tst_YearView::span_data()
{
    QTest::addColumn<QDate>("now");
    QTest::addColumn<QString>("title");
    QTest::addRow("from March: two years") << QDate(2025, 3, 17) << "2025 to 2026";
    QTest::addRow("from January: one year") << QDate(2026, 1, 31) << "2026";
    QTest::addRow("from February") << QDate(2026, 2, 1) << "2026 to 2027";
}

void tst_YearView::span()
{
    QFETCH(QDate, now);
    QFETCH(QString, title);
    QCOMPARE(YearView::span(now), title);
}

void tst_YearView::narrowTitles()
{
    YearView view(m_world->store(), Qt::Sunday, std::nullopt, false, {});
    QCOMPARE(view.first(), QDate(2025, 3, 1));
    QCOMPARE(view.columns(), 2);
    QStringList titles;
    for (YearMonth *b : view.blocks())
        titles.append(b->title());
    // Only the first block and January, where the year changes, carry a year.
    QCOMPARE(titles, (QStringList{"March 2025", "April", "May", "June", "July", "August", "September",
                                  "October", "November", "December", "January 2026", "February"}));
    // The view is not shown here, so `isVisible` would be false in either case; `isVisibleTo`
    // tells whether the title itself is hidden.
    QVERIFY(!view.yearTitle()->isVisibleTo(&view));
    QCOMPARE(YearView::span(), QStringLiteral("2025 to 2026"));
}

void tst_YearView::wideTitlesAndYear()
{
    YearView view(m_world->store(), Qt::Sunday, QDate(2025, 6, 10), true, {});
    // With wide set, the anchor picks a calendar year: 10 June 2025 starts the view at 1 January,
    // not June.
    QCOMPARE(view.first(), QDate(2025, 1, 1));
    QCOMPARE(view.columns(), 4);
    QCOMPARE(view.yearTitle()->text(), QStringLiteral("2025"));
    QStringList titles;
    for (YearMonth *b : view.blocks())
        titles.append(b->title());
    QCOMPARE(titles.first(), QStringLiteral("January"));
    QCOMPARE(titles.last(), QStringLiteral("December"));
    for (const QString &t : titles)
        QVERIFY(!t.contains(QLatin1String("20")));
    view.setAnchor(QDate(2026, 2, 1));
    QCOMPARE(view.yearTitle()->text(), QStringLiteral("2026"));
    QCOMPARE(view.blocks().first()->month(), QDate(2026, 1, 1));
}

void tst_YearView::mondayFirstWeekdayRow()
{
    const QStringList letters = YearMonth::weekdayLetters(Qt::Monday);
    QCOMPARE(letters, (QStringList{"M", "T", "W", "T", "F", "S", "S"}));
    // 1 March 2025 is a Saturday, so the first week reaches back to Monday 24 February.
    QCOMPARE(MonthGrid::weeks(QDate(2025, 3, 1), Qt::Monday).first().first().dayOfWeek(), int(Qt::Monday));
    QCOMPARE(YearMonth::weekdayLetters(Qt::Sunday).first(), QStringLiteral("S"));
    QCOMPARE(YearMonth::weekdayLetters(Qt::Monday, QLocale(QLocale::German)).first(), QStringLiteral("M"));
}

void tst_YearView::shadingAndOutOfMonthDays()
{
    // Today is 31 March 2025; April's block shows 30 and 31 March before its first day (Sunday
    // first), and March's block shows 1 to 5 April after its last.
    m_world->setNow(at(2025, 3, 31, 9));
    m_world->add(GridEvent{"last", "Month end", at(2025, 3, 31, 9), at(2025, 3, 31, 15)});
    YearView view(m_world->store(), Qt::Sunday, std::nullopt, false, {});
    view.setPalette(GridStoreWorld::palette(false));
    view.resize(420, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
    QVERIFY(yearLoaded(view));
    QCOMPARE(view.minutes().value("20250402"), 360);
    YearMonth *march = yearBlock(view, QDate(2025, 3, 1));
    YearMonth *april = yearBlock(view, QDate(2025, 4, 1));
    QVERIFY(march && april);
    const QImage marchShot = march->grab().toImage();
    const QImage aprilShot = april->grab().toImage();
    const QColor heat4 = Busyness::color(4).resolve(view.palette());
    const QColor today = Theme::today().resolve(view.palette());
    // 2 April (six hours) is deepest in April's block, unshaded as a trailing day of March's.
    const QRect inApril = april->dayRect(QDate(2025, 4, 2));
    // Sampled a third of the cell's height below its center, because a pixel of the day's number
    // would not equal the fill.
    QCOMPARE(aprilShot.pixelColor(inApril.center() + QPoint(0, inApril.height() / 3)), heat4);
    const QRect trailing = march->dayRect(QDate(2025, 4, 2));
    // Without this, an empty rectangle could let the "not shaded" check below pass for the wrong
    // reason.
    QVERIFY(!trailing.isEmpty());
    QVERIFY(marchShot.pixelColor(trailing.center() + QPoint(0, trailing.height() / 3)) != heat4);
    // Hidden from accessibility and not clickable, but today's ring shows on 31 March in April's block.
    QCOMPARE(yearLabel(*march, QDate(2025, 4, 2)), QStringLiteral("(hidden)"));
    const QRect leading = april->dayRect(QDate(2025, 3, 31));
    QCOMPARE(aprilShot.pixelColor(leading.left() + 1, leading.center().y()), today);
    QCOMPARE(yearLabel(*april, QDate(2025, 3, 31)), QStringLiteral("(hidden)"));
}

void tst_YearView::oneColumnAtAccessibilitySizes()
{
    QFont font = QApplication::font();
    font.setPointSizeF(16);
    QApplication::setFont(font);
    YearView view(m_world->store(), Qt::Sunday, QDate(2025, 1, 1), true, {});
    // The large font wins over wide: 16 points gives one column of tall cells, while 15 points
    // below still gives four.
    QCOMPARE(view.columns(), 1);
    QVERIFY(view.blocks().first()->cellHeight() >= 44);
    font.setPointSizeF(15);
    QApplication::setFont(font);
    YearView smaller(m_world->store(), Qt::Sunday, QDate(2025, 1, 1), true, {});
    QCOMPARE(smaller.columns(), 4);
    QVERIFY(smaller.blocks().first()->cellHeight() < 44);
}

void tst_YearView::labelsGainSpokenLoad()
{
    YearView view(m_world->store(), Qt::Sunday, std::nullopt, false, {});
    view.resize(420, 900);
    YearMonth *march = yearBlock(view, QDate(2025, 3, 1));
    QCOMPARE(yearLabel(*march, QDate(2025, 3, 18)), QStringLiteral("Tuesday, March 18, 2025"));
    QVERIFY(view.legend()->busy());
    view.show();
    QVERIFY(yearLoaded(view));
    QCOMPARE(yearLabel(*march, QDate(2025, 3, 18)),
             QStringLiteral("Tuesday, March 18, 2025, 2 hours booked"));
    // An empty day says so once counted, which sets it apart from a day not counted yet, whose
    // label is the date alone.
    QCOMPARE(yearLabel(*march, QDate(2025, 3, 19)),
             QStringLiteral("Wednesday, March 19, 2025, nothing booked"));
    QVERIFY(!view.legend()->busy());
    QCOMPARE(view.legend()->accessibleName(),
             QStringLiteral("Shading: lighter days are quiet, deeper days are full"));
}

void tst_YearView::supersededLoadNeverLands()
{
    QSemaphore gate;
    // Atomic because the counter writes these on worker threads while the test reads them.
    std::atomic<int> calls{0};
    std::atomic<bool> onMainThread{false};
    YearView view(m_world->store(), Qt::Sunday, std::nullopt, false, {});
    // Each load counts the year a month at a time; March holds the day looked at.
    view.setCounter(
        [&](const OccurrenceList &list, const QDateTime &from, const QDateTime &to, const QTimeZone &zone) {
            if (QThread::currentThread() == QCoreApplication::instance()->thread()) onMainThread = true;
            // Other months pass straight through, so `calls` counts loads rather than months.
            if (from.date() != QDate(2025, 3, 1)) return Busyness::minutes(list, from, to, zone);
            if (++calls == 1) {
                gate.acquire(); // the first count is still running when the store loads again
                // The events give 120 for this day, so 999 can only come from the superseded
                // count.
                return QHash<QString, int>{{QStringLiteral("20250318"), 999}};
            }
            return Busyness::minutes(list, from, to, zone);
        });
    view.show();
    // Reloading only after the first count has entered the counter makes sure there is a running
    // count to supersede.
    QVERIFY(QTest::qWaitFor([&] { return calls.load() == 1; }, tessel::test::mustComeMs));
    const QString firstKey = view.taskKey();
    m_world->reload();
    QVERIFY(view.taskKey() != firstKey);
    // With more than one computing thread the new count lands while the old one still runs; with one
    // (a two-core machine) it runs once the old one ends. Either way the old answer never shows.
    bool oldShown = false;
    const auto newLanded = [&] {
        // Checked at each poll, so a brief showing of the old answer is remembered even if the new
        // one replaces it.
        if (view.minutes().value("20250318") == 999) oldShown = true;
        return view.loaded() && view.minutes().value("20250318") == 120;
    };
    // With a single thread this wait could not succeed, since that thread is held at the gate
    // until the release below.
    if (WorkerPool::compute().maxThreads() > 1) QVERIFY(QTest::qWaitFor(newLanded, tessel::test::mustComeMs));
    gate.release();
    QVERIFY(QTest::qWaitFor(newLanded, tessel::test::mustComeMs));
    WorkerPool::compute().waitForDone();
    QTest::qWait(50); // the first result reaches the main thread and is dropped there
    QVERIFY(!oldShown);
    QCOMPARE(view.minutes().value("20250318"), 120);
    // One March count for each of the two loads; a third would mean an extra load.
    QCOMPARE(calls.load(), 2);
    QVERIFY(!onMainThread.load());
}

void tst_YearView::blocksBuildAsTheyComeIntoView()
{
    YearView view(m_world->store(), Qt::Sunday, QDate(2025, 1, 1), true, {});
    // Four columns make three rows of months, and at 500 high the last row starts out of view.
    view.resize(1100, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
    QTest::qWait(20);
    QVERIFY(view.blocks().first()->built());
    QVERIFY(!view.blocks().last()->built());
    view.ensureWidgetVisible(view.blocks().last());
    QTest::qWait(20);
    QVERIFY(view.blocks().last()->built());
}

void tst_YearView::clickPicksDay()
{
    QList<QDate> picked;
    YearView view(m_world->store(), Qt::Sunday, std::nullopt, false,
                  [&](const QDate &d) { picked.append(d); });
    view.resize(420, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
    YearMonth *march = yearBlock(view, QDate(2025, 3, 1));
    // `dayRect` follows the block's size, so clicking before layout could hit the wrong place.
    QTRY_VERIFY(march->height() >= march->sizeHint().height()); // laid out
    QTest::mouseClick(march, Qt::LeftButton, {}, march->dayRect(QDate(2025, 3, 18)).center());
    QTest::mouseClick(march, Qt::LeftButton, {}, march->dayRect(QDate(2025, 4, 2)).center()); // disabled
    QCOMPARE(picked, QList<QDate>{QDate(2025, 3, 18)});
}

// The test class is declared in a .cpp file, so its generated moc code must be included after it.
QTEST_MAIN(tst_YearView)
#include "tst_YearView.moc"
