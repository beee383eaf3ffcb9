/*
 * Checks the small month grid as a widget: its six weeks of day cells, the folded single week, the
 * marks for today and focus, dots, sizes, clicks, drags and accessibility. A harness builds a grid
 * at a fixed size on a grey ground and records what its two callbacks report; the tests then read
 * the cells, feed mouse events, or grab a picture and probe pixels at places worked out from
 * cellRect(). The clock is pinned to 11 February 2026, which is what today means in the tests, and
 * a test that moves it has to set it back.
 */
#include "calendar/grids/MonthGrid.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "platform/Clock.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// Owns a grid together with the lists its callbacks fill: picked gets a chosen day, steps gets 1
// for the next month and -1 for the previous. The callbacks capture this, so the harness has to
// stay where it was built.
struct MonthGridHarness
{
    explicit MonthGridHarness(const QDate &month, const QDate &focus, bool expanded = true,
                              Qt::DayOfWeek first = Qt::Sunday, std::optional<int> rowMin = std::nullopt,
                              const MonthGrid::Dots &dots = {})
        : grid(
              month, focus, expanded, dots, first, rowMin, [this](QDate d) { picked.append(d); },
              [this](int step) { steps.append(step); })
    {
        // 308 wide gives seven columns of 44. The height comes from sizeHint(), so it follows
        // folding.
        grid.resize(7 * 44, grid.sizeHint().height());
        QPalette p = grid.palette();
        // A flat grey that the theme's marks can be told from; rowMinSizes() counts the pixels
        // that differ from it. It shows in a grab only because the background is auto-filled.
        p.setColor(QPalette::Window, QColor(0x808080));
        grid.setPalette(p);
        grid.setAutoFillBackground(true);
    }
    // Members are built in this order, so the lists do not exist yet while the grid is
    // constructed, and no callback may run before the constructor ends.
    MonthGrid grid;
    QList<QDate> picked;
    QList<int> steps;
};

// Compares channel by channel, because antialiased edges blend a mark with the ground and rarely
// give its exact colour.
bool monthGridNear(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}
} // namespace

class tst_MonthGrid : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void weeks_data();
    void weeks();
    void weekdaySymbols_data();
    void weekdaySymbols();
    void weekend_data();
    void weekend();
    void cellEquality_data();
    void cellEquality();
    void accessLabel_data();
    void accessLabel();
    void unfoldedGreysOtherMonths();
    void foldedShowsFocusWeek_data();
    void foldedShowsFocusWeek();
    void todayAndFocusMarks();
    void dotsAndLabelOfToday();
    void drag_data();
    void drag();
    void clickPicksDay();
    void rowMinSizes_data();
    void rowMinSizes();
    void repaintsOnlyChangedCells();
    void accessibilityActionsStepMonth();
};

void tst_MonthGrid::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Clock::setForTests([] { return QDateTime(QDate(2026, 2, 11), QTime(10, 0)); });
    TesselTheme::activateStored();
}

void tst_MonthGrid::cleanup()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_MonthGrid::weeks_data()
{
    QTest::addColumn<QDate>("month");
    QTest::addColumn<int>("first");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    // Any day of the month may be given. 1 February 2026 is a Sunday, so no earlier day leads the
    // grid, and 42 days from there end on 14 March.
    QTest::addRow("February 2026, Sunday first: six rows, the last two in March")
        << QDate(2026, 2, 17) << int(Qt::Sunday) << QDate(2026, 2, 1) << QDate(2026, 3, 14);
    QTest::addRow("March 2025, Sunday first: 23 February to 5 April")
        << QDate(2025, 3, 31) << int(Qt::Sunday) << QDate(2025, 2, 23) << QDate(2025, 4, 5);
    QTest::addRow("March 2025, Monday first")
        << QDate(2025, 3, 1) << int(Qt::Monday) << QDate(2025, 2, 24) << QDate(2025, 4, 6);
}

void tst_MonthGrid::weeks()
{
    QFETCH(QDate, month);
    QFETCH(int, first);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    const QList<QList<QDate>> weeks = MonthGrid::weeks(month, Qt::DayOfWeek(first));
    QCOMPARE(weeks.size(), 6);
    for (const QList<QDate> &row : weeks)
        QCOMPARE(row.size(), 7);
    QCOMPARE(weeks.first().first(), start);
    QCOMPARE(weeks.last().last(), end);
    QCOMPARE(weeks[1].first(), start.addDays(7));
}

void tst_MonthGrid::weekdaySymbols_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("first");
    QTest::addColumn<QStringList>("symbols");
    QTest::addRow("English, Sunday first")
        << "en_US" << int(Qt::Sunday) << QStringList{"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    QTest::addRow("English, Monday first")
        << "en_US" << int(Qt::Monday) << QStringList{"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
    QTest::addRow("German, Monday first")
        << "de_DE" << int(Qt::Monday) << QStringList{"MO", "DI", "MI", "DO", "FR", "SA", "SO"};
}

void tst_MonthGrid::weekdaySymbols()
{
    QFETCH(QString, locale);
    QFETCH(int, first);
    QFETCH(QStringList, symbols);
    QCOMPARE(MonthGrid::weekdaySymbols(Qt::DayOfWeek(first), QLocale(locale)), symbols);
}

void tst_MonthGrid::weekend_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<QList<bool>>("weekend");
    QTest::addRow("Sunday first") << int(Qt::Sunday)
                                  << QList<bool>{true, false, false, false, false, false, true};
    QTest::addRow("Monday first: the last two")
        << int(Qt::Monday) << QList<bool>{false, false, false, false, false, true, true};
    QTest::addRow("Saturday first") << int(Qt::Saturday)
                                    << QList<bool>{true, true, false, false, false, false, false};
}

void tst_MonthGrid::weekend()
{
    QFETCH(int, first);
    QFETCH(QList<bool>, weekend);
    // The column is turned into a weekday from the first one: with Saturday first, columns 0 and 1
    // are Saturday and Sunday; with Monday first, 5 and 6 are.
    for (int c = 0; c < 7; ++c)
        QCOMPARE(MonthGrid::isWeekend(c, Qt::DayOfWeek(first)), weekend[c]);
}

void tst_MonthGrid::cellEquality_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("equal");
    // Equality covers what a cell draws. The number follows from the day, and the action has no
    // look, so a difference in either must not count.
    QTest::addRow("number is derived") << "number" << true;
    QTest::addRow("the action is not drawn") << "onPick" << true;
    QTest::addRow("day") << "day" << false;
    QTest::addRow("inMonth") << "inMonth" << false;
    QTest::addRow("isToday") << "isToday" << false;
    QTest::addRow("isFocus") << "isFocus" << false;
    QTest::addRow("dimOutside") << "dimOutside" << false;
    QTest::addRow("a dot's colour") << "colors" << false;
    QTest::addRow("busy") << "busy" << false;
    QTest::addRow("rowMin") << "rowMin" << false;
    QTest::addRow("exact") << "exact" << false;
}

void tst_MonthGrid::cellEquality()
{
    QFETCH(QString, change);
    QFETCH(bool, equal);
    MonthDayCell a;
    a.day = QDate(2026, 2, 11);
    a.number = 11;
    a.inMonth = true;
    a.colors = {0xFF0000, 0x00FF00};
    a.busy = 2;
    // b differs from a in the one named field. A misspelt name would change nothing, which an
    // unequal case would report but an equal one would not.
    MonthDayCell b = a;
    if (change == "number") b.number = 12;
    if (change == "onPick") b.onPick = [](QDate) {};
    if (change == "day") b.day = a.day.addDays(1);
    if (change == "inMonth") b.inMonth = false;
    if (change == "isToday") b.isToday = true;
    if (change == "isFocus") b.isFocus = true;
    if (change == "dimOutside") b.dimOutside = true;
    if (change == "colors") b.colors = {0xFF0000, 0x0000FF};
    if (change == "busy") b.busy = 3;
    if (change == "rowMin") b.rowMin = 33;
    if (change == "exact") b.exact = true;
    QCOMPARE(a == b, equal);
}

void tst_MonthGrid::accessLabel_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("today");
    QTest::addColumn<QString>("label");
    // The count picks the wording: none, singular or plural. Today is passed in and is not read
    // from the clock.
    QTest::addRow("today on three calendars")
        << 3 << true << "Today, Wednesday, February 11, 2026, events on 3 calendars";
    QTest::addRow("one calendar") << 1 << false << "Wednesday, February 11, 2026, events on 1 calendar";
    QTest::addRow("nothing") << 0 << false << "Wednesday, February 11, 2026, nothing scheduled";
}

void tst_MonthGrid::accessLabel()
{
    QFETCH(int, count);
    QFETCH(bool, today);
    QFETCH(QString, label);
    QCOMPARE(MonthDayCell::accessLabel(QDate(2026, 2, 11), count, today), label);
}

void tst_MonthGrid::unfoldedGreysOtherMonths()
{
    MonthGridHarness h(QDate(2026, 2, 1), QDate(2026, 2, 20));
    QCOMPARE(h.grid.cells().size(), 6);
    // Row 5, column 0 is 35 days after 1 February, which is 8 March. It is neither today nor the
    // focus, so no mark covers its number.
    const MonthDayCell &march = h.grid.cells()[5][0];
    QCOMPARE(march.day, QDate(2026, 3, 8));
    QVERIFY(!march.inMonth);
    QVERIFY(march.dimOutside);
    // The grey number shows in the picture: the muted ink, not the month's ink.
    const QImage shot = h.grid.grab().toImage();
    const QRect cell = h.grid.cellRect(QDate(2026, 3, 8));
    const QColor muted = Theme::muted().resolve(h.grid.palette());
    const QColor ink = Theme::ink().resolve(h.grid.palette());
    bool sawMuted = false, sawInk = false;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            // Widget coordinates are used as picture coordinates, which holds at a device pixel
            // ratio of 1. An exact match needs one pixel wholly covered by the number's stroke.
            const QColor c = shot.pixelColor(x, y);
            sawMuted = sawMuted || c == muted;
            sawInk = sawInk || c == ink;
        }
    QVERIFY(sawMuted);
    QVERIFY(!sawInk);
}

void tst_MonthGrid::foldedShowsFocusWeek_data()
{
    QTest::addColumn<QDate>("focus");
    QTest::addColumn<QDate>("rowStart");
    QTest::addRow("the focus week") << QDate(2026, 3, 31) << QDate(2026, 3, 29);
    // The six weeks of March 2026 with Sunday first run from 1 March to 11 April, so 1 June is in
    // none of them.
    QTest::addRow("a focus outside the six weeks shows the first") << QDate(2026, 6, 1) << QDate(2026, 3, 1);
}

void tst_MonthGrid::foldedShowsFocusWeek()
{
    QFETCH(QDate, focus);
    QFETCH(QDate, rowStart);
    MonthGridHarness h(QDate(2026, 3, 1), focus, false);
    QCOMPARE(h.grid.cells().size(), 1);
    QCOMPARE(h.grid.cells().first().first().day, rowStart);
    // The week of 29 March also holds 1 to 4 April, which stay undimmed while folded.
    for (const MonthDayCell &cell : h.grid.cells().first())
        QVERIFY(!cell.dimOutside);
    MonthGridHarness unfolded(QDate(2026, 3, 1), focus, true);
    QVERIFY(h.grid.sizeHint().height() < unfolded.grid.sizeHint().height());
}

void tst_MonthGrid::todayAndFocusMarks()
{
    // Today (11 February) filled; the focus (13 February) ringed; their numbers bold.
    MonthGridHarness h(QDate(2026, 2, 1), QDate(2026, 2, 13));
    const QColor today = Theme::today().resolve(h.grid.palette());
    const QColor accent = Theme::accent().resolve(h.grid.palette());
    const QRect t = h.grid.cellRect(QDate(2026, 2, 11));
    // Both days lie in the week of 8 February, so discTop, worked out from today's cell, serves
    // the focus as well.
    const QRect f = h.grid.cellRect(QDate(2026, 2, 13));
    const QImage shot = h.grid.grab().toImage();
    // The disc of today is filled near its centre-left; the ring of the focus is hollow there.
    const int discTop = t.top() + (t.height() - 40) / 2;
    // The disc is 32 across in a block 40 high that is centred in the cell. Its middle is 16 below
    // discTop, and 12 left of the centre lies inside the radius of 16 but beside the digits.
    QCOMPARE(shot.pixelColor(t.center().x() - 12, discTop + 16), today);
    QVERIFY(!monthGridNear(shot.pixelColor(f.center().x() - 12, discTop + 16), accent, 40));
    bool ring = false;
    // At the centre column the ring's top edge crosses these five lines; several are tried because
    // the stroke is narrow and antialiased.
    for (int y = discTop - 1; y <= discTop + 3; ++y)
        ring = ring || monthGridNear(shot.pixelColor(f.center().x(), y), accent, 24);
    QVERIFY(ring);
    // Today as focus: only the filled disc.
    MonthGridHarness both(QDate(2026, 2, 1), QDate(2026, 2, 11));
    const QImage shot2 = both.grid.grab().toImage();
    QCOMPARE(shot2.pixelColor(t.center().x() - 12, discTop + 16), today);
    QVERIFY(both.grid.cells()[1][3].isToday && both.grid.cells()[1][3].isFocus);
}

void tst_MonthGrid::dotsAndLabelOfToday()
{
    MonthGrid::Dots dots;
    // Keyed by the date as yyyyMMdd. The focus is put on 1 February, so today has the disc alone.
    dots.insert("20260211", Agenda::Dots{{0xFF3B30, 0x34C759, 0x0A84FF}, 3});
    MonthGridHarness h(QDate(2026, 2, 1), QDate(2026, 2, 1), true, Qt::Sunday, std::nullopt, dots);
    const MonthDayCell &cell = h.grid.cells()[1][3];
    QCOMPARE(cell.colors.size(), 3);
    const QList<PaintedCells::Cell> read = h.grid.accessibleCells();
    const auto it = std::find_if(read.cbegin(), read.cend(), [&](const PaintedCells::Cell &c) {
        return c.rect == h.grid.cellRect(cell.day);
    });
    QVERIFY(it != read.cend());
    QCOMPARE(it->name, QStringLiteral("Today, Wednesday, February 11, 2026, events on 3 calendars"));
    // Three dots of the calendars' colours under the number.
    const QImage shot = h.grid.grab().toImage();
    const QRect r = h.grid.cellRect(cell.day);
    // For a cell 40 high this is 37 below its top: past the 32-high disc and 5 further, on the
    // line of dots.
    const int dotY = r.top() + (r.height() - 40) / 2 + 32 + 3 + 2;
    QList<QColor> seen;
    for (int x = r.left(); x <= r.right(); ++x) {
        const QColor c = shot.pixelColor(x, dotY);
        for (const QColor want : {QColor(0xFF3B30), QColor(0x34C759), QColor(0x0A84FF)})
            if (c == want && !seen.contains(want)) seen.append(want);
    }
    QCOMPARE(seen.size(), 3);
}

void tst_MonthGrid::drag_data()
{
    QTest::addColumn<QPoint>("travel");
    QTest::addColumn<QList<int>>("steps");
    // Leftward travel steps forward, +1. The threshold lies above 40 and at most at 60, and 60
    // across does nothing when the drag also goes 70 down.
    QTest::addRow("60 left: next month") << QPoint(-60, 0) << QList<int>{1};
    QTest::addRow("60 right: previous month") << QPoint(60, 5) << QList<int>{-1};
    QTest::addRow("40 left: nothing") << QPoint(-40, 0) << QList<int>{};
    QTest::addRow("60 right and 70 down: nothing") << QPoint(60, 70) << QList<int>{};
}

void tst_MonthGrid::drag()
{
    QFETCH(QPoint, travel);
    QFETCH(QList<int>, steps);
    MonthGridHarness h(QDate(2026, 2, 1), QDate(2026, 2, 13));
    // Large enough that the press at (200, 120) and all the travel, up to 60 across and 70 down,
    // stay inside the grid.
    h.grid.resize(400, 400);
    const QPoint from(200, 120);
    QTest::mousePress(&h.grid, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(&h.grid, from + travel * i / 10);
    QTest::mouseRelease(&h.grid, Qt::LeftButton, {}, from + travel);
    QCOMPARE(h.steps, steps);
    QVERIFY(h.picked.isEmpty()); // a drag is no click
}

void tst_MonthGrid::clickPicksDay()
{
    MonthGridHarness h(QDate(2026, 2, 1), QDate(2026, 2, 13));
    // 2 March is one of the dimmed days; a click picks it like any other and does not step the
    // month.
    QTest::mouseClick(&h.grid, Qt::LeftButton, {}, h.grid.cellRect(QDate(2026, 3, 2)).center());
    QCOMPARE(h.picked, QList<QDate>{QDate(2026, 3, 2)});
    QVERIFY(h.steps.isEmpty());
}

void tst_MonthGrid::rowMinSizes_data()
{
    QTest::addColumn<int>("rowMin"); // 0: none
    QTest::addColumn<bool>("small");
    QTest::addColumn<int>("rowHeight");
    QTest::addRow("none on the desktop gives 40") << 0 << false << 40;
    QTest::addRow("33 gives small cells") << 33 << true << 33;
    QTest::addRow("50 gives taller cells") << 50 << false << 50;
}

void tst_MonthGrid::rowMinSizes()
{
    QFETCH(int, rowMin);
    QFETCH(bool, small);
    QFETCH(int, rowHeight);
    MonthGridHarness h(QDate(2026, 2, 1), QDate(2026, 2, 13), true, Qt::Sunday,
                       rowMin ? std::optional<int>(rowMin) : std::nullopt);
    QCOMPARE(h.grid.cells().first().first().small(), small);
    QCOMPARE(h.grid.cellRect(QDate(2026, 2, 1)).height(), rowHeight);
    // The today disc is 27 points across in a small cell, 32 otherwise.
    const QRect t = h.grid.cellRect(QDate(2026, 2, 11));
    const QImage shot = h.grid.grab().toImage();
    const QColor ground(0x808080);
    // The disc's middle line, where it is widest. In a cell 40 high, center() is 19 below the top,
    // and 19 - 4 = 15 is the middle of a 32-high disc; in one 33 high, 16 - 3 = 13 is the middle
    // of a 27-high one.
    const int y = t.center().y() - (small ? 3 : 4);
    int wide = 0;
    for (int x = t.left(); x <= t.right(); ++x)
        wide += monthGridNear(shot.pixelColor(x, y), ground, 12) ? 0 : 1;
    QVERIFY2(std::abs(wide - (small ? 27 : 32)) <= 3, qPrintable(QString::number(wide)));
}

void tst_MonthGrid::repaintsOnlyChangedCells()
{
    MonthGridHarness h(QDate(2026, 2, 1), QDate(2026, 2, 13));
    // changed() holds the days whose cells differ after the latest update: moving the focus alters
    // the day it leaves and the day it reaches.
    h.grid.setFocus(QDate(2026, 2, 16));
    QCOMPARE(h.grid.changed(), (QList<QDate>{QDate(2026, 2, 13), QDate(2026, 2, 16)}));
    MonthGrid::Dots dots;
    dots.insert("20260220", Agenda::Dots{{0xFF3B30}, 1});
    h.grid.setDots(dots);
    QCOMPARE(h.grid.changed(), QList<QDate>{QDate(2026, 2, 20)});
    h.grid.refresh();
    QVERIFY(h.grid.changed().isEmpty());
    // Past midnight both the old and the new today change. The clock is set back at the end
    // because the override outlives the test.
    Clock::setForTests([] { return QDateTime(QDate(2026, 2, 12), QTime(0, 1)); });
    h.grid.refresh();
    QCOMPARE(h.grid.changed(), (QList<QDate>{QDate(2026, 2, 11), QDate(2026, 2, 12)}));
    Clock::setForTests([] { return QDateTime(QDate(2026, 2, 11), QTime(10, 0)); });
}

void tst_MonthGrid::accessibilityActionsStepMonth()
{
    MonthGridHarness h(QDate(2026, 2, 1), QDate(2026, 2, 13));
    h.grid.show();
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(&h.grid);
    QVERIFY(grid);
    QAccessibleActionInterface *actions = grid->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), (QStringList{"Next month", "Previous month"}));
    actions->doAction("Next month");
    actions->doAction("Previous month");
    QCOMPARE(h.steps, (QList<int>{1, -1}));
    // Children are the day cells in reading order, 6 rows of 7, with 1 February first; pressing
    // one picks its day like a click.
    QCOMPARE(grid->childCount(), 42);
    QAccessibleInterface *first = grid->child(0);
    QCOMPARE(first->text(QAccessible::Name), QStringLiteral("Sunday, February 1, 2026, nothing scheduled"));
    first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(h.picked, QList<QDate>{QDate(2026, 2, 1)});
}

QTEST_MAIN(tst_MonthGrid)
#include "tst_MonthGrid.moc"
