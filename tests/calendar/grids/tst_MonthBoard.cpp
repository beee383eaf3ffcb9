/*
 * Checks the layout, hit areas, click routing and load window of MonthBoard against a fixed scene
 * of events. Before each test function or data row, init() sets a US English locale and fills a
 * fresh store world. The test then builds a board on that store, gives it a size and reads back
 * its rows, cells, bars and hits. Expected pixels and counts follow from that size, so a resize
 * comes before the geometry is read. Clicks are sent as real mouse events to the centre or edge of
 * a hit's rectangle, and the board's two callbacks record where they went.
 */
#include "GridScene.h"
#include "calendar/grids/MonthBoard.h"
#include "calendar/grids/MonthBoardHeader.h"
#include "calendar/look/Theme.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using namespace gridtest;

namespace {
// Collects what the board's two callbacks deliver, in click order: titles of opened occurrences
// and days asked for. Comparing both whole lists also catches a click that fired when it should
// not have.
struct BoardClicks
{
    QStringList opened;
    QList<QDate> days;
};

// Searches row by row and gives the address of the matching cell, not a copy, or null when the day
// is not shown. Look the cell up again after a resize, a focus change or a store change.
const MonthBoard::CellView *boardCell(const MonthBoard &board, const QDate &day)
{
    for (const MonthBoard::RowView &row : board.rows())
        for (const MonthBoard::CellView &cell : row.cells)
            if (cell.day == day) return &cell;
    return nullptr;
}

// Returns the first hit of that kind and day. With an empty id the occurrence is ignored, which
// suits day numbers and count lines; with an id the hit must carry an occurrence whose eventID
// contains it, so "deploy" matches a longer ID too. Null means no such hit.
const MonthBoard::Hit *boardHit(const MonthBoard &board, MonthBoard::HitKind kind, const QDate &day,
                                const QString &id = {})
{
    for (const MonthBoard::Hit &h : board.hits())
        if (h.kind == kind && h.day == day &&
            (id.isEmpty() || (h.occurrence && h.occurrence->eventID.contains(id))))
            return &h;
    return nullptr;
}
} // namespace

class tst_MonthBoard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void monthRowsDimOtherMonths();
    void quarterBadgesFirstDays();
    void headerFollowsFirstWeekday_data();
    void headerFollowsFirstWeekday();
    void linesAndBarsOfTheScene();
    void declinedStruckOnlyWithShowDeclined();
    void barRowsByRowHeight_data();
    void barRowsByRowHeight();
    void barsKeepFullOpacityOverDimmedCells();
    void clicksGoToTheOwner();
    void loadCoversShownDays();
    void crowdedDayCountsTheRest_data();
    void crowdedDayCountsTheRest();

private:
    // Rebuilt by init() and dropped by cleanup(), so events added by one test or data row never
    // reach the next. The boards that refer to its store are locals of the test functions and are
    // gone before cleanup() runs.
    std::unique_ptr<GridStoreWorld> m_world;
};

void tst_MonthBoard::initTestCase()
{
    // Day borders and the clock times in the expected texts depend on the local zone, so it is
    // pinned once before the first world is built. tzset() makes the C library take up the changed
    // variable.
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void tst_MonthBoard::init()
{
    // Some tests switch the default locale to German and do not switch it back; setting it here
    // gives the next test English names and the US week again.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_world = std::make_unique<GridStoreWorld>(sceneNow());
    addScene(*m_world);
}

void tst_MonthBoard::cleanup()
{
    m_world.reset();
}

void tst_MonthBoard::monthRowsDimOtherMonths()
{
    // February 2026: 28 days from a Sunday, five rows, the fifth wholly in March and dimmed.
    MonthBoard board(m_world->store(), QDate(2026, 2, 10), 1, {}, {});
    // The 760 pixels set here are what the row heights below are worked out from: the header's
    // height comes off first and the five rows split the rest evenly.
    board.resize(1100, 760);
    QCOMPARE(board.rows().size(), 5);
    for (const MonthBoard::CellView &cell : board.rows()[4].cells)
        QVERIFY(!cell.inMonth);
    // Index 3 is the week of 22 to 28 February, the last one inside the month, so the dimming has
    // to begin exactly at the next row.
    for (const MonthBoard::CellView &cell : board.rows()[3].cells)
        QVERIFY(cell.inMonth);
    QCOMPARE(board.header()->names().first(), QStringLiteral("SUN"));
    // Rows share the height under the header.
    QCOMPARE(board.rows().first().rect.top(), double(MonthBoardHeader::rowHeight));
    QCOMPARE(board.rows().first().rect.height(), (760.0 - MonthBoardHeader::rowHeight) / 5);
}

void tst_MonthBoard::quarterBadgesFirstDays()
{
    // Thirteen weeks from Sunday 28 December 2025 end on 28 March 2026, so the firsts of January,
    // February and March get badges and 1 April stays outside. With a number of weeks given, no
    // day is dimmed, not even the December ones.
    MonthBoard board(m_world->store(), QDate(2026, 1, 1), 1, {}, {}, 13, false);
    board.resize(1100, 760);
    QCOMPARE(board.rows().size(), 13);
    QVERIFY(!board.header());
    QStringList badges;
    for (const MonthBoard::RowView &row : board.rows())
        for (const MonthBoard::CellView &cell : row.cells) {
            QVERIFY(cell.inMonth);
            if (cell.badge) badges.append(*cell.badge);
        }
    QCOMPARE(badges, (QStringList{"Jan 1", "Feb 1", "Mar 1"}));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The locale changed after the board was built, so moving the focus must produce badges in the
    // new format. The cell is looked up only after the move, and value_or() turns an absent badge
    // into a failed comparison instead of an invalid access.
    board.setFocusDay(QDate(2026, 4, 1));
    QCOMPARE(boardCell(board, QDate(2026, 5, 1))->badge.value_or(QString()), QStringLiteral("1. Mai"));
}

void tst_MonthBoard::headerFollowsFirstWeekday_data()
{
    // The weekday numbers count from Sunday as 1, so 2 is Monday; 0 leaves the choice to the
    // default locale. The two rows with 0 differ only in locale and must give different first
    // days.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("firstWeekday");
    QTest::addColumn<QString>("firstName");
    QTest::addRow("2 starts on Monday") << "en_US" << 2 << "MON";
    QTest::addRow("0 keeps the US Sunday") << "en_US" << 0 << "SUN";
    QTest::addRow("0 keeps the German Monday") << "de_DE" << 0 << "MO.";
}

void tst_MonthBoard::headerFollowsFirstWeekday()
{
    QFETCH(QString, locale);
    QFETCH(int, firstWeekday);
    QFETCH(QString, firstName);
    QLocale::setDefault(QLocale(locale));
    // A header built on its own gets no focus date, yet its seven days must include the scene's
    // today. Its dates can therefore differ from the board's first row, and only the weekdays of
    // the two are compared below.
    MonthBoardHeader fixed(firstWeekday);
    QCOMPARE(fixed.days().size(), 7);
    QVERIFY(fixed.days().contains(sceneNow().date()));
    QCOMPARE(fixed.names().first(), firstName);
    MonthBoard board(m_world->store(), QDate(2026, 3, 11), firstWeekday, {}, {});
    board.resize(1100, 760);
    QCOMPARE(board.header()->names().first(), firstName);
    QCOMPARE(board.rows().first().cells.first().day.dayOfWeek(), fixed.days().first().dayOfWeek());
}

void tst_MonthBoard::linesAndBarsOfTheScene()
{
    MonthBoard board(m_world->store(), QDate(2026, 3, 11), 2, {}, {});
    board.resize(1100, 1800); // tall rows: everything fits
    // The late deploy (22:00 to 02:00) is a line on both days, each with its start time in the tip.
    for (const QDate &day : {QDate(2026, 3, 12), QDate(2026, 3, 13)}) {
        const MonthBoard::Hit *deploy = boardHit(board, MonthBoard::HitKind::line, day, "deploy");
        QVERIFY2(deploy, qPrintable(day.toString()));
        QCOMPARE(deploy->tip, QStringLiteral("Late deploy\n10 PM to Fri 2 AM"));
    }
    // The canceled vendor call never shows; the conference runs as one bar over three days.
    QVERIFY(!boardHit(board, MonthBoard::HitKind::line, QDate(2026, 3, 11), "cancelled"));
    // With Monday first, the rows of March 2026 start on 23 February, 2 March and 9 March, so
    // index 2 is the week of the conference.
    const MonthBoard::RowView &week = board.rows()[2];
    QCOMPARE(week.cells.first().day, QDate(2026, 3, 9));
    const auto conference =
        std::find_if(week.bars.cbegin(), week.bars.cend(), [](const MonthBoard::BarView &b) {
            return b.occurrence.title == QLatin1String("Conference");
        });
    QVERIFY(conference != week.bars.cend());
    // A column is 1100 / 7, about 157.1 pixels. Three columns less a 3 pixel inset at each end
    // make a bar about 465.4 wide; the width check allows a pixel of rounding.
    const double colW = 1100 / 7.0;
    QCOMPARE(conference->rect.left(), 3.0);
    QVERIFY(std::abs(conference->rect.width() - (colW * 3 - 6)) < 1);
    QCOMPARE(conference->rect.top(), week.rect.top() + 22);
    QCOMPARE(conference->rect.height(), 16.0);
    // Lines on Tuesday follow by start: planning and 1:1 at 9:00 in the store's order, the interview.
    const MonthBoard::CellView *tuesday = boardCell(board, QDate(2026, 3, 10));
    QStringList titles;
    for (const Occurrence &o : tuesday->lines)
        titles.append(o.title);
    // The first two titles both start at 9:00 and may come in either order, so the exact
    // comparison begins with the third, and the next check accepts either of the two as the first.
    QCOMPARE(titles.mid(2), (QStringList{"Interview", "Focus time"}));
    QVERIFY(titles.startsWith("Quarter planning") || titles.startsWith("1:1 Sam"));
    QCOMPARE(tuesday->more, 0);
}

void tst_MonthBoard::declinedStruckOnlyWithShowDeclined()
{
    CalendarStore &store = m_world->store();
    store.setShowDeclined(false);
    MonthBoard board(store, QDate(2026, 3, 11), 2, {}, {});
    board.resize(1100, 1800);
    QVERIFY(!boardHit(board, MonthBoard::HitKind::line, QDate(2026, 3, 11), "declined"));
    // The board built while declined events were off is kept. Its hits are read straight after the
    // switch, without running the event loop, so the change must already show by then.
    store.setShowDeclined(true);
    const MonthBoard::Hit *party = boardHit(board, MonthBoard::HitKind::line, QDate(2026, 3, 11), "declined");
    QVERIFY(party);
    QVERIFY(party->occurrence->declined);
    store.setShowDeclined(false);
}

// Heights are for five rows: 480 gives 96 each, 485 gives 97 and 240 gives 48. Saturday has five
// items, so "more" is five less what is drawn. At 96, one bar and one line leave 3; at 97, two
// bars and one line leave 2; at 48, one bar and no line leave 4, which is the 3 hidden bars plus
// the brunch.
void tst_MonthBoard::barRowsByRowHeight_data()
{
    QTest::addColumn<int>("height"); // five rows, no header
    QTest::addColumn<int>("barRows");
    QTest::addColumn<int>("hidden");
    QTest::addColumn<int>("drawn");
    QTest::addColumn<int>("more");
    // Saturday 14 March holds four all-day bars in bar rows 0 to 3 and one line (the brunch).
    QTest::addRow("rows of 96 draw one bar row") << 480 << 1 << 3 << 1 << 3;
    QTest::addRow("rows of 97 draw two") << 485 << 2 << 2 << 1 << 2;
    // A quarter's short rows leave no line's room under the bar: the count moves up beside the number.
    QTest::addRow("rows of 48 draw no line") << 240 << 1 << 3 << 0 << 4;
}

void tst_MonthBoard::barRowsByRowHeight()
{
    QFETCH(int, height);
    QFETCH(int, barRows);
    QFETCH(int, hidden);
    QFETCH(int, drawn);
    QFETCH(int, more);
    MonthBoard board(m_world->store(), QDate(2026, 3, 1), 1, {}, {}, 5, false);
    board.resize(1100, height);
    const MonthBoard::RowView &week = board.rows()[1];
    QCOMPARE(week.cells.first().day, QDate(2026, 3, 8));
    QCOMPARE(week.barRows, barRows);
    // Bars that do not fit must be left out and counted, not drawn over the week below.
    for (const MonthBoard::BarView &bar : week.bars)
        QVERIFY(bar.rect.bottom() <= week.rect.bottom());
    const MonthBoard::CellView *saturday = boardCell(board, QDate(2026, 3, 14));
    QCOMPARE(saturday->hiddenBars, hidden);
    QCOMPARE(saturday->lines.size(), qsizetype(drawn));
    QCOMPARE(saturday->more, more);
    const MonthBoard::Hit *count = boardHit(board, MonthBoard::HitKind::countLine, QDate(2026, 3, 14));
    QVERIFY(count);
    QCOMPARE(count->name, QString::number(more) + QStringLiteral(" more…"));
    QVERIFY(count->rect.bottom() <= week.rect.bottom());
    // Whole, not cut by the cell's edge.
    QVERIFY2(count->rect.height() >= 12, qPrintable(QString::number(count->rect.height())));
}

// The event ends at the start of 3 April, and that end is exclusive, so the bar covers Monday 30
// March to Thursday 2 April in the board's last row.
void tst_MonthBoard::barsKeepFullOpacityOverDimmedCells()
{
    // A bar from 30 March to 2 April crosses from March into April: over April's dimmed cells it keeps
    // its colour exactly as over March's.
    m_world->add(GridEvent{"spring", "Spring break", QDate(2026, 3, 30).startOfDay(),
                           QDate(2026, 4, 3).startOfDay(), true, "work"});
    m_world->reload();
    MonthBoard board(m_world->store(), QDate(2026, 3, 11), 2, {}, {});
    board.setPalette(GridStoreWorld::palette(false));
    board.resize(1100, 760);
    const MonthBoard::RowView &last = board.rows().last();
    QCOMPARE(last.cells.first().day, QDate(2026, 3, 30));
    // Cell 1 is 31 March and cell 3 is 2 April, one on each side of the month's end; their rules
    // are compared further down.
    QVERIFY(last.cells[1].inMonth && !last.cells[3].inMonth);
    QCOMPARE(last.bars.size(), 1);
    const QImage shot = board.grab().toImage();
    const QRectF bar = last.bars.first().rect;
    const int y = int(bar.bottom()) - 3;
    // From the bar's left end, 1.5 columns lands in the middle of 31 March and 2.5 columns in the
    // middle of 1 April. Both samples share one height, so only the cell underneath differs.
    const QColor inMarch = shot.pixelColor(int(bar.left() + 1100 / 7.0 * 1.5), y);
    const QColor inApril = shot.pixelColor(int(bar.left() + 1100 / 7.0 * 2.5), y);
    QCOMPARE(inApril, inMarch);
    // A dimmed cell's own rule is paler than a month cell's.
    const QColor ruleMarch =
        shot.pixelColor(int(last.cells[1].rect.right()) - 1, int(last.rect.center().y()) + 30);
    // Sampled one pixel inside the cell's right edge and 30 below the row's centre, well under the
    // bar, so the colour read is the rule's and not the bar's.
    const QColor ruleApril =
        shot.pixelColor(int(last.cells[3].rect.right()) - 1, int(last.rect.center().y()) + 30);
    QVERIFY(ruleMarch != ruleApril);
}

void tst_MonthBoard::clicksGoToTheOwner()
{
    // Declared before the board because the callbacks hold it by reference, so it outlives them.
    BoardClicks clicks;
    MonthBoard board(
        m_world->store(), QDate(2026, 3, 11), 2, [&](const Occurrence &o) { clicks.opened.append(o.title); },
        [&](const QDate &d) { clicks.days.append(d); }, std::nullopt, true);
    board.resize(1100, 760);
    board.show();
    const MonthBoard::Hit *line = boardHit(board, MonthBoard::HitKind::line, QDate(2026, 3, 9), "standup9");
    QVERIFY(line);
    // The line takes clicks over its whole width, right up to its time.
    QTest::mouseClick(&board, Qt::LeftButton, {},
                      QPoint(int(line->rect.right()) - 2, int(line->rect.center().y())));
    const MonthBoard::Hit *bar = boardHit(board, MonthBoard::HitKind::bar, QDate(2026, 3, 9), "conference");
    QVERIFY(bar);
    QTest::mouseClick(&board, Qt::LeftButton, {},
                      QPoint(int(bar->rect.right()) - 2, int(bar->rect.center().y())));
    const MonthBoard::Hit *number = boardHit(board, MonthBoard::HitKind::dayNumber, QDate(2026, 3, 20));
    QTest::mouseClick(&board, Qt::LeftButton, {}, number->rect.center().toPoint());
    const MonthBoard::Hit *more = nullptr;
    // The loop runs on to the last count line of the board; which day it belongs to does not
    // matter, as the expected day is read from the hit itself.
    for (const MonthBoard::Hit &h : board.hits())
        if (h.kind == MonthBoard::HitKind::countLine) more = &h;
    QVERIFY(more);
    // Copied before the click, since the pointer leads to a hit of the board and the day is still
    // needed for the comparison afterwards.
    const QDate moreDay = more->day;
    QTest::mouseClick(&board, Qt::LeftButton, {}, more->rect.center().toPoint());
    // An empty part of a cell does nothing.
    const MonthBoard::CellView *empty = boardCell(board, QDate(2026, 3, 26));
    QTest::mouseClick(&board, Qt::LeftButton, {}, empty->rect.center().toPoint() + QPoint(0, 20));
    // The exact lists hold two titles and two days from four clicks, so the fifth click, on the
    // empty part, must have called neither callback.
    QCOMPARE(clicks.opened, (QStringList{"Standup", "Conference"}));
    QCOMPARE(clicks.days, (QList<QDate>{QDate(2026, 3, 20), moreDay}));
}

void tst_MonthBoard::loadCoversShownDays()
{
    CalendarStore &store = m_world->store();
    MonthBoard board(store, QDate(2027, 6, 15), 1, {}, {});
    board.resize(1100, 760);
    // This board is never shown, so the load is asked for directly. The focus change further down
    // has no such call: setFocusDay() must extend or move the store's window by itself.
    board.load();
    const QList<QList<QDate>> weeks = board.weeks();
    QVERIFY(store.windowStart() <= weeks.first().first().startOfDay());
    // The window must reach the start of the day after the last one shown, so that the last day is
    // covered to its end.
    QVERIFY(store.windowEnd() >= weeks.last().last().addDays(1).startOfDay());
    // Moving the focus covers the new month as well.
    board.setFocusDay(QDate(2025, 1, 10));
    QVERIFY(store.windowStart() <= board.weeks().first().first().startOfDay());
    QVERIFY(store.windowEnd() >= board.weeks().last().last().addDays(1).startOfDay());
}

void tst_MonthBoard::crowdedDayCountsTheRest_data()
{
    // The three kinds crowd the day differently: "copies" all share 10:00 to 11:00, "seconds"
    // follow one another without overlap from 0:00:00 to 0:01:36, and "allDay" ask for bars
    // instead of lines.
    QTest::addColumn<QString>("kind"); // "copies", "seconds" or "allDay"
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("weeks"); // 0: the month
    QTest::addRow("300 copies at 10:00, month") << "copies" << 300 << 0;
    QTest::addRow("2000 copies at 10:00, month") << "copies" << 2000 << 0;
    QTest::addRow("2000 copies at 10:00, quarter") << "copies" << 2000 << 13;
    QTest::addRow("96 one-second events, month") << "seconds" << 96 << 0;
    QTest::addRow("2000 all-day events, month") << "allDay" << 2000 << 0;
    QTest::addRow("2000 all-day events, quarter") << "allDay" << 2000 << 13;
}

void tst_MonthBoard::crowdedDayCountsTheRest()
{
    QFETCH(QString, kind);
    QFETCH(int, count);
    QFETCH(int, weeks);
    const QDate crowded(2026, 3, 24);
    for (int i = 0; i < count; ++i) {
        // Each event gets its own uid, so equal times or titles still make separate events.
        const QString uid = QStringLiteral("crowd-%1").arg(i);
        if (kind == QLatin1String("copies"))
            m_world->add(
                GridEvent(uid, QStringLiteral("Sync %1").arg(i), at(2026, 3, 24, 10), at(2026, 3, 24, 11)));
        else if (kind == QLatin1String("seconds"))
            m_world->add(GridEvent(uid, QStringLiteral("Tick"), at(2026, 3, 24).addSecs(i),
                                   at(2026, 3, 24).addSecs(i + 1)));
        else
            m_world->add(
                GridEvent(uid, QStringLiteral("Holiday %1").arg(i), at(2026, 3, 24), at(2026, 3, 25), true));
    }
    QDate clicked;
    MonthBoard board(
        m_world->store(), QDate(2026, 3, 11), 2, {}, [&](const QDate &d) { clicked = d; },
        weeks > 0 ? std::optional<int>(weeks) : std::nullopt, weeks == 0);
    board.resize(1100, 760);
    board.show();
    // The scene may have items of its own on this day, so the total is taken from the board and
    // only has to reach the number added.
    const int all = int(board.items(crowded).size());
    QVERIFY2(all >= count, qPrintable(QString::number(all)));
    // The cell draws what its height holds and counts the rest: bars and lines of that day together.
    const MonthBoard::CellView *cell = nullptr;
    const MonthBoard::RowView *row = nullptr;
    for (const MonthBoard::RowView &r : board.rows())
        for (const MonthBoard::CellView &c : r.cells)
            if (c.day == crowded) {
                cell = &c;
                row = &r;
            }
    QVERIFY(cell && row);
    // Bars belong to the row and can span several days, so those of this day are found by overlap
    // with the cell's rectangle.
    int bars = 0;
    for (const MonthBoard::BarView &bar : row->bars)
        if (bar.rect.intersects(cell->rect)) ++bars;
    QVERIFY2(cell->lines.size() + bars <= 8,
             qPrintable(QStringLiteral("%1 lines, %2 bars").arg(cell->lines.size()).arg(bars)));
    QVERIFY2(row->bars.size() <= 8 * 7, qPrintable(QString::number(row->bars.size())));
    // Nothing may be lost or counted twice: with 2000 items and, say, 4 lines and 1 bar drawn, the
    // count must be 1995.
    QCOMPARE(cell->more, all - int(cell->lines.size()) - bars);
    // The board's places to click and to read stay few, whatever the day holds.
    QVERIFY2(board.hits().size() < 400, qPrintable(QString::number(board.hits().size())));
    const MonthBoard::Hit *more = boardHit(board, MonthBoard::HitKind::countLine, crowded);
    QVERIFY(more);
    QVERIFY2(more->name.contains(QString::number(cell->more)), qPrintable(more->name));
    // Its "n more…" opens the day, where the rest is listed.
    QTest::mouseClick(&board, Qt::LeftButton, {}, more->rect.center().toPoint());
    QCOMPARE(clicked, crowded);
}

// Supplies main() with a QApplication, which the widgets need, and runs the private slots. The moc
// include after it is needed because the Q_OBJECT class is declared in this source file and not in
// a header.
QTEST_MAIN(tst_MonthBoard)
#include "tst_MonthBoard.moc"
