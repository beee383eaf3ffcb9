/*
 * Checks the rules of a calendar's day grids as plain numbers, without drawing them. PageGeometry
 * picks the days and column widths, and GridScale turns clock times into hours, labels and scroll
 * rows. Events take two paths: GridDays selects a day's timed ones for GridLanes and BlockLayout,
 * while AllDayLayout makes bars of the long and all-day ones. GridMarks and small helpers cover
 * tints, the now line, hatching and fading. The results rest on the time zone and locale set in
 * initTestCase, and tests that change the locale count on cleanup to put it back.
 */
#include "GridTestWorld.h"
#include "calendar/grids/AllDayLayout.h"
#include "calendar/grids/BlockLayout.h"
#include "calendar/grids/FadeWithSlide.h"
#include "calendar/grids/GridDays.h"
#include "calendar/grids/GridLanes.h"
#include "calendar/grids/GridMarks.h"
#include "calendar/grids/GridScale.h"
#include "calendar/grids/Hatch.h"
#include "calendar/grids/PageGeometry.h"
#include "calendar/grids/PastGutter.h"
#include "calendar/look/Theme.h"
#include "platform/Clock.h"

#include <QGuiApplication>
#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using gridtest::at;
using gridtest::occ;

class tst_GridRules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void dayCountByWidth_data();
    void dayCountByWidth();
    void pageStart_data();
    void pageStart();
    void narrowGridHasNoNegativeColumns();
    void hoursToShow_data();
    void hoursToShow();
    void hourHeight_data();
    void hourHeight();
    void wallHours_data();
    void wallHours();
    void nearNow_data();
    void nearNow();
    void hourLabels_data();
    void hourLabels();
    void skippedHourLabelsTheNextTime();
    void scrollRows_data();
    void scrollRows();
    void timedSelection();
    void lanes_data();
    void lanes();
    void narrowClustersWiden_data();
    void narrowClustersWiden();
    void overnightBlocksInTwoColumns();
    void zeroLengthAtMidnight();
    void placeLine_data();
    void placeLine();
    void blockLayouts_data();
    void blockLayouts();
    void allDaySelection();
    void allDayStrips_data();
    void allDayStrips();
    void overflowCountsUnderEachDay();
    void dayTints_data();
    void dayTints();
    void nowLineGeometry();
    void hatchSegments();
    void pastGutter_data();
    void pastGutter();
    void fadeWithSlide_data();
    void fadeWithSlide();
};

void tst_GridRules::initTestCase()
{
    // The tests that use the system zone must get Berlin on any machine: the label tests count on
    // Tokyo being 8 hours ahead and on the hour skipped on 29 March. tzset makes the C library
    // read the changed variable.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A fixed point size keeps whatever depends on the application font from following the
    // desktop's setting.
    QFont font = QGuiApplication::font();
    font.setPointSizeF(10);
    QGuiApplication::setFont(font);
}

void tst_GridRules::cleanup()
{
    // Qt Test calls this after each row of a table too, so a row that sets de_DE or ar_SA does not
    // pass its locale on.
    Clock::setForTests({});
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_GridRules::dayCountByWidth_data()
{
    QTest::addColumn<double>("width");
    // 0 stands for no given count; dayCountByWidth turns it into nullopt.
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("count");
    QTest::addRow("525 points: 3 days") << 525.0 << 0 << 3;
    QTest::addRow("526 points: 4 days") << 526.0 << 0 << 4;
    QTest::addRow("880 points: 7 days") << 880.0 << 0 << 7;
    QTest::addRow("very wide: still 7") << 3000.0 << 0 << 7;
    QTest::addRow("very narrow: still 3") << 100.0 << 0 << 3;
    // A given count is not held to the 3 to 7 that the width is: 1 stays 1 although there is room
    // for a week.
    QTest::addRow("a given count wins") << 1280.0 << 1 << 1;
}

void tst_GridRules::dayCountByWidth()
{
    QFETCH(double, width);
    QFETCH(int, given);
    QFETCH(int, count);
    QCOMPARE(PageGeometry::countFor(width, given ? std::optional<int>(given) : std::nullopt), count);
}

void tst_GridRules::pageStart_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDate>("focus");
    QTest::addColumn<int>("count");
    // Counted from Sunday as 1, so 2 is Monday and 7 is Saturday, unlike Qt::DayOfWeek, where
    // Monday is 1. 0 means that none is given and the locale decides.
    QTest::addColumn<int>("firstWeekday");
    QTest::addColumn<QDate>("first");
    // 2026-03-11 is a Wednesday.
    QTest::addRow("week from Monday, midweek")
        << "en_US" << QDate(2026, 3, 11) << 7 << 2 << QDate(2026, 3, 9);
    // Sunday is the last day of a week from Monday: 15 March goes back six days to the 9th, not on
    // to the 16th.
    QTest::addRow("week from Monday, on Sunday")
        << "en_US" << QDate(2026, 3, 15) << 7 << 2 << QDate(2026, 3, 9);
    QTest::addRow("week from Monday, on Monday")
        << "en_US" << QDate(2026, 3, 9) << 7 << 2 << QDate(2026, 3, 9);
    QTest::addRow("week from Saturday") << "en_US" << QDate(2026, 3, 11) << 7 << 7 << QDate(2026, 3, 7);
    QTest::addRow("the locale's week: en_US Sunday")
        << "en_US" << QDate(2026, 3, 11) << 7 << 0 << QDate(2026, 3, 8);
    QTest::addRow("the locale's week: de_DE Monday")
        << "de_DE" << QDate(2026, 3, 11) << 7 << 0 << QDate(2026, 3, 9);
    // Pages of 3 days or 1 are not aligned to a weekday: the Monday setting is ignored and the
    // page starts on Wednesday itself.
    QTest::addRow("3 days start on the focus")
        << "en_US" << QDate(2026, 3, 11) << 3 << 2 << QDate(2026, 3, 11);
    QTest::addRow("1 day is the focus") << "en_US" << QDate(2026, 3, 11) << 1 << 0 << QDate(2026, 3, 11);
}

void tst_GridRules::pageStart()
{
    QFETCH(QString, locale);
    QFETCH(QDate, focus);
    QFETCH(int, count);
    QFETCH(int, firstWeekday);
    QFETCH(QDate, first);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(
        PageGeometry::pageStart(focus, count, firstWeekday ? std::optional<int>(firstWeekday) : std::nullopt),
        first);
    // The fourth argument is a page start set by the grid itself, empty here so that the focus
    // decides.
    const PageGeometry g = PageGeometry::make(
        1280, count, firstWeekday ? std::optional<int>(firstWeekday) : std::nullopt, std::nullopt, focus, 54);
    QCOMPARE(g.firstDay, first);
    QCOMPARE(g.pageDays.size(), count);
    // The strip holds the page before, the page and the page after. For the week of 9 March that
    // is 21 days, 2 to 22 March, with the page at indexes 7 to 13.
    QCOMPARE(g.stripDays.size(), 3 * count);
    QCOMPARE(g.stripDays.at(count), first);
    QCOMPARE(g.stripDays.first(), first.addDays(-count));
    QCOMPARE(g.rangeFrom, count);
    // rangeTo is exclusive: in a week view it is 14, the first day of the page after.
    QCOMPARE(g.rangeTo, 2 * count);
    // Two gutters of 54 come off the width: 1280 - 108 leaves 1172, about 167.4 a day in a week.
    // The strip's width below counts one gutter only.
    QCOMPARE(g.columnWidth, (1280.0 - 54 - 54) / count);
    QCOMPARE(g.stripWidth, 54 + g.columnWidth * 3 * count);
}

void tst_GridRules::narrowGridHasNoNegativeColumns()
{
    // 80 points are less than two gutters, and (80 - 108) / 7 would make columns of -4. The width
    // stops at 0, and the strip keeps its one gutter.
    const PageGeometry g = PageGeometry::make(80, 7, std::nullopt, std::nullopt, QDate(2026, 3, 11), 54);
    QCOMPARE(g.columnWidth, 0.0);
    QCOMPARE(g.pageWidth, 0.0);
    QCOMPARE(g.stripWidth, 54.0);
    // A page set by the grid itself wins over the focus.
    const PageGeometry own =
        PageGeometry::make(900, 3, std::nullopt, QDate(2026, 4, 2), QDate(2026, 3, 11), 0);
    QCOMPARE(own.firstDay, QDate(2026, 4, 2));
}

void tst_GridRules::hoursToShow_data()
{
    QTest::addColumn<bool>("fitDay");
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("starts");
    QTest::addColumn<int>("ends");
    QTest::addColumn<int>("shown");
    // A count of 0 or less means 10 hours, and one above 24 is cut to 24. The day's start and end
    // play no part while fitDay is off.
    QTest::addRow("0 hours: 10") << false << 0 << 8 << 18 << 10;
    QTest::addRow("-3 hours: 10") << false << -3 << 8 << 18 << 10;
    QTest::addRow("30 hours: 24") << false << 30 << 8 << 18 << 24;
    QTest::addRow("5 hours") << false << 5 << 8 << 18 << 5;
    QTest::addRow("fit the day 8 to 18") << true << 0 << 8 << 18 << 10;
    // An empty day still shows one hour, so a viewport divided by the hours shown is never divided
    // by 0.
    QTest::addRow("fit the day 9 to 9: one hour") << true << 0 << 9 << 9 << 1;
    // The ends are held to the day before the difference is taken: 8 to 30 counts as 8 to 24 and
    // gives 16, and -2 to 6 counts as 0 to 6.
    QTest::addRow("fit the day ending 30: to 24") << true << 0 << 8 << 30 << 16;
    QTest::addRow("fit the day starting -2: from 0") << true << 0 << -2 << 6 << 6;
}

void tst_GridRules::hoursToShow()
{
    QFETCH(bool, fitDay);
    QFETCH(int, hours);
    QFETCH(int, starts);
    QFETCH(int, ends);
    QFETCH(int, shown);
    GridPrefs p;
    p.fitDay = fitDay;
    p.hoursStored = hours;
    p.dayStartsStored = starts;
    p.dayEndsStored = ends;
    QCOMPARE(GridScale::hoursToShow(p), shown);
}

void tst_GridRules::hourHeight_data()
{
    QTest::addColumn<bool>("fitHours");
    QTest::addColumn<double>("viewport");
    QTest::addColumn<double>("hourH");
    // 200 / 10 would give rows of 20 points, so the floor of 30 holds.
    QTest::addRow("wide, 200 points for 10 hours: at least 30") << true << 200.0 << 30.0;
    QTest::addRow("wide, 900 points for 10 hours") << true << 900.0 << 90.0;
    // A viewport of 0 has no height to share out yet, so the standard 46 serves until it is
    // measured.
    QTest::addRow("wide, not yet measured") << true << 0.0 << 46.0;
    QTest::addRow("compact ignores the viewport") << false << 900.0 << 46.0;
}

void tst_GridRules::hourHeight()
{
    QFETCH(bool, fitHours);
    QFETCH(double, viewport);
    QFETCH(double, hourH);
    QCOMPARE(GridScale::hourHeight(), 46.0);
    QCOMPARE(GridScale::hourH(fitHours, viewport, 10, GridScale::hourHeight()), hourH);
}

void tst_GridRules::wallHours_data()
{
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<bool>("endOfDay");
    QTest::addColumn<double>("hours");
    QTest::addRow("midnight") << at(2026, 3, 11) << false << 0.0;
    // One moment has two readings: hour 0 as a start, hour 24 as an end. Read as 0, the end of an
    // evening event would lie above its start.
    QTest::addRow("midnight at a day's end") << at(2026, 3, 11) << true << 24.0;
    QTest::addRow("09:45") << at(2026, 3, 11, 9, 45) << false << 9.75;
    // Seconds are dropped: 23:59:59 reads the same as 23:59.
    QTest::addRow("23:59:59") << at(2026, 3, 11, 23, 59).addSecs(59) << false << 23 + 59 / 60.0;
}

void tst_GridRules::wallHours()
{
    QFETCH(QDateTime, date);
    QFETCH(bool, endOfDay);
    QFETCH(double, hours);
    QCOMPARE(GridScale::wallHours(date, endOfDay), hours);
}

void tst_GridRules::nearNow_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("fitHours");
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("todayInView");
    QTest::addColumn<bool>("blank");
    // The rows ask about the label of 10:00. At 09:50 it is 10 minutes off and goes blank; at
    // 09:45 it is exactly 15 off and stays, so the limit is exclusive.
    QTest::addRow("09:50, week style, wide") << at(2026, 3, 11, 9, 50) << true << "week" << true << true;
    QTest::addRow("09:45 is a quarter away") << at(2026, 3, 11, 9, 45) << true << "week" << true << false;
    // From here each row breaks one condition of the first: the style, the wide grid, or today
    // being in view. One is enough to keep the label.
    QTest::addRow("today style") << at(2026, 3, 11, 9, 50) << true << "today" << true << false;
    QTest::addRow("compact") << at(2026, 3, 11, 9, 50) << false << "week" << true << false;
    QTest::addRow("today not in view") << at(2026, 3, 11, 9, 50) << true << "week" << false << false;
}

void tst_GridRules::nearNow()
{
    QFETCH(QDateTime, now);
    QFETCH(bool, fitHours);
    QFETCH(QString, style);
    QFETCH(bool, todayInView);
    QFETCH(bool, blank);
    // The now line can carry a label of its own in the same gutter, as nowLineGeometry shows, and
    // an hour's label this close would run into it.
    QCOMPARE(GridScale::nearNow(10, todayInView, fitHours, style, now), blank);
    // The label is what the rows draw: blank, or the hour.
    QCOMPARE(GridScale::leftLabel(10, blank, now.date(), now).isEmpty(), blank);
}

void tst_GridRules::hourLabels_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("labels");
    // Hour 0 has no label in either format, so both lists start with an empty string.
    QStringList twelve{QString()};
    // 12 % 12 is 0, so noon has to be written as 12: hour 12 gives 12 PM, hour 13 gives 1 PM. The
    // space is a plain one and the comparison exact, so a no-break space from locale data would
    // fail here.
    for (int h = 1; h < 24; ++h)
        twelve.append(QString::number(h % 12 == 0 ? 12 : h % 12) +
                      (h < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM")));
    QStringList twentyFour{QString()};
    for (int h = 1; h < 24; ++h)
        twentyFour.append(QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0')));
    QTest::addRow("en_US, 12-hour") << "en_US" << twelve;
    QTest::addRow("de_DE, 24-hour") << "de_DE" << twentyFour;
}

void tst_GridRules::hourLabels()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, labels);
    QLocale::setDefault(QLocale(locale));
    const QDateTime now = at(2026, 3, 11, 7);
    QStringList left;
    for (int h = 0; h < 24; ++h)
        left.append(GridScale::leftLabel(h, false, now.date(), now));
    QCOMPARE(left, labels);
    QCOMPARE(left.at(12),
             locale == QLatin1String("en_US") ? QStringLiteral("12 PM") : QStringLiteral("12:00"));
    // The right-hand column shows the same moment in the other zone: Tokyo is 8 hours ahead in March.
    const QTimeZone tokyo("Asia/Tokyo");
    // The blank belongs to the row, not to the time shown: midnight in Berlin is 08:00 in Tokyo,
    // and the right column is empty all the same.
    QCOMPARE(GridScale::rightLabel(0, tokyo, now.date(), now), QString());
    QCOMPARE(GridScale::rightLabel(9, tokyo, now.date(), now),
             locale == QLatin1String("en_US") ? QStringLiteral("5 PM") : QStringLiteral("17:00"));
    // India's half hour shows its minutes.
    QCOMPARE(GridScale::rightLabel(9, QTimeZone("Asia/Kolkata"), now.date(), now),
             locale == QLatin1String("en_US") ? QStringLiteral("1:30 PM") : QStringLiteral("13:30"));
}

void tst_GridRules::skippedHourLabelsTheNextTime()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Berlin springs forward on 29 March 2026: 02:00 does not exist.
    const QDate day(2026, 3, 29);
    const QDateTime now = at(2026, 3, 29, 12);
    // The row of the missing hour takes the next real time, so 03:00 stands on both row 2 and row
    // 3, and the rows after it do not shift.
    QCOMPARE(GridScale::leftLabel(2, false, day, now), QStringLiteral("03:00"));
    QCOMPARE(GridScale::leftLabel(1, false, day, now), QStringLiteral("01:00"));
    QCOMPARE(GridScale::leftLabel(3, false, day, now), QStringLiteral("03:00"));
}

void tst_GridRules::scrollRows_data()
{
    QTest::addColumn<bool>("fitHours");
    QTest::addColumn<int>("dayStarts");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("hoursShown");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("present");
    // The day's start is held to 0 to 23, the rows that exist.
    QTest::addRow("wide, starts 25 opens at 23") << true << 25 << at(2026, 3, 11, 14, 20) << 10 << 23 << 11;
    QTest::addRow("wide, starts -3 opens at 0") << true << -3 << at(2026, 3, 11, 14, 20) << 10 << 0 << 11;
    QTest::addRow("wide, starts 8") << true << 8 << at(2026, 3, 11, 14, 20) << 10 << 8 << 11;
    // The present row leads the current hour by less when fewer hours are shown: 14 - 3 = 11 with
    // 10 hours, 14 - 1 = 13 with 2.
    QTest::addRow("wide, 2 hours: lead 1") << true << 8 << at(2026, 3, 11, 14, 20) << 2 << 8 << 13;
    // 0 - 3 would be a row that does not exist, so the present row stops at 0. In the wide grid
    // the opening row follows the day's start, not the clock.
    QTest::addRow("wide at 00:40: never negative") << true << 8 << at(2026, 3, 11, 0, 40) << 10 << 8 << 0;
    QTest::addRow("compact at 00:40") << false << 8 << at(2026, 3, 11, 0, 40) << 10 << 0 << 0;
    // The compact grid takes both rows from the clock, one hour ahead of it, and ignores the day's
    // start of 8.
    QTest::addRow("compact at 14:20") << false << 8 << at(2026, 3, 11, 14, 20) << 10 << 13 << 13;
}

void tst_GridRules::scrollRows()
{
    QFETCH(bool, fitHours);
    QFETCH(int, dayStarts);
    QFETCH(QDateTime, now);
    QFETCH(int, hoursShown);
    QFETCH(int, first);
    QFETCH(int, present);
    QCOMPARE(GridScale::firstScrollHour(fitHours, dayStarts, now), first);
    QCOMPARE(GridScale::presentScrollHour(fitHours, hoursShown, now), present);
    QCOMPARE(GridScale::rowID(first), QStringLiteral("h") + QString::number(first));
}

void tst_GridRules::timedSelection()
{
    const QDate day(2026, 3, 11);
    Occurrence declined = occ("declined", at(2026, 3, 11, 9), at(2026, 3, 11, 10));
    declined.declined = true;
    // The list is not in time order, so the sorting is tested too. endsAtStart ends at the day's
    // first moment and does not count as on it; inverted ends before it starts and is kept, placed
    // by its start.
    const QList<Occurrence> all = {
        occ("long", at(2026, 3, 11, 9), at(2026, 3, 11, 12)),
        occ("twentythree", at(2026, 3, 11, 1), at(2026, 3, 12, 0)),
        occ("twentyfour", at(2026, 3, 11, 10), at(2026, 3, 12, 10)),
        occ("allday", at(2026, 3, 11), at(2026, 3, 11, 23, 59), true),
        occ("short", at(2026, 3, 11, 9), at(2026, 3, 11, 9, 30)),
        occ("yesterday", at(2026, 3, 10, 9), at(2026, 3, 10, 10)),
        occ("endsAtStart", at(2026, 3, 10, 22), at(2026, 3, 11)),
        occ("inverted", at(2026, 3, 11, 15), at(2026, 3, 11, 14)),
        declined,
    };
    QStringList ids;
    for (const Occurrence &o : GridDays(all, QTimeZone::systemTimeZone()).timed(day, false))
        ids.append(o.id);
    // Earlier start first; on equal starts the longer first; a 24-hour event and all-day ones are bars.
    QCOMPARE(ids, (QStringList{"twentythree", "long", "short", "inverted"}));
    ids.clear();
    // With declined events let in, the one-hour one falls between the three hours of long and the
    // half hour of short; all three start at 9:00.
    for (const Occurrence &o : GridDays(all, QTimeZone::systemTimeZone()).timed(day, true))
        ids.append(o.id);
    QCOMPARE(ids, (QStringList{"twentythree", "long", "declined", "short", "inverted"}));
}

void tst_GridRules::lanes_data()
{
    QTest::addColumn<QList<Occurrence>>("events");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QList<int>>("laneOfSpan"); // lane, of, span per event in order
    // Events that only touch do not overlap: B opens a new cluster at 10:00, and both have the
    // full width.
    QTest::addRow("back to back: two clusters")
        << QList<Occurrence>{occ("A", at(2026, 3, 11, 9), at(2026, 3, 11, 10)),
                             occ("B", at(2026, 3, 11, 10), at(2026, 3, 11, 11))}
        << QStringList{"A", "B"} << QList<int>{0, 1, 1, 0, 1, 1};
    // B ends as C starts, so C takes lane 1 again. A is still running, which keeps all three in
    // one cluster of 2 lanes.
    QTest::addRow("a lane free again")
        << QList<Occurrence>{occ("A", at(2026, 3, 11, 9), at(2026, 3, 11, 11)),
                             occ("B", at(2026, 3, 11, 9, 30), at(2026, 3, 11, 10)),
                             occ("C", at(2026, 3, 11, 10), at(2026, 3, 11, 10, 30))}
        << QStringList{"A", "B", "C"} << QList<int>{0, 2, 1, 1, 2, 1, 1, 2, 1};
    // A is the longer of the two at 9:00, so it comes first and takes lane 0. By 11:00 B and C are
    // over: D goes to lane 1, the lowest free one, and spans 2 because lane 2 is empty beside it.
    QTest::addRow("three lanes, a later block widens")
        << QList<Occurrence>{occ("B", at(2026, 3, 11, 9), at(2026, 3, 11, 10)),
                             occ("C", at(2026, 3, 11, 9, 30), at(2026, 3, 11, 10, 30)),
                             occ("D", at(2026, 3, 11, 11), at(2026, 3, 11, 11, 30)),
                             occ("A", at(2026, 3, 11, 9), at(2026, 3, 11, 12))}
        << QStringList{"A", "B", "C", "D"} << QList<int>{0, 3, 1, 1, 3, 1, 2, 3, 1, 1, 3, 2};
    QTest::addRow("alone") << QList<Occurrence>{occ("A", at(2026, 3, 11, 9), at(2026, 3, 11, 10))}
                           << QStringList{"A"} << QList<int>{0, 1, 1};
    // Events of no length are drawn as blocks of the least height: they take lanes of their own.
    QTest::addRow("two events of no length at one time, side by side")
        << QList<Occurrence>{occ("P", at(2026, 3, 11, 9), at(2026, 3, 11, 9)),
                             occ("Q", at(2026, 3, 11, 9), at(2026, 3, 11, 9))}
        << QStringList{"P", "Q"} << QList<int>{0, 2, 1, 1, 2, 1};
    QTest::addRow("an event of no length at a meeting's start, beside it")
        << QList<Occurrence>{occ("Z", at(2026, 3, 11, 9), at(2026, 3, 11, 9)),
                             occ("A", at(2026, 3, 11, 9), at(2026, 3, 11, 10))}
        << QStringList{"A", "Z"} << QList<int>{0, 2, 1, 1, 2, 1};
    // Z sorts first: its length of 0 is more than the minus one hour of I.
    QTest::addRow("an event that ends before it starts, beside one of no length")
        << QList<Occurrence>{occ("I", at(2026, 3, 11, 9), at(2026, 3, 11, 8)),
                             occ("Z", at(2026, 3, 11, 9), at(2026, 3, 11, 9))}
        << QStringList{"Z", "I"} << QList<int>{0, 2, 1, 1, 2, 1};
    QTest::addRow("an event of no length at a meeting's end, a cluster of its own")
        << QList<Occurrence>{occ("A", at(2026, 3, 11, 9), at(2026, 3, 11, 10)),
                             occ("Z", at(2026, 3, 11, 10), at(2026, 3, 11, 10))}
        << QStringList{"A", "Z"} << QList<int>{0, 1, 1, 0, 1, 1};
}

void tst_GridRules::lanes()
{
    QFETCH(QList<Occurrence>, events);
    QFETCH(QStringList, order);
    QFETCH(QList<int>, laneOfSpan);
    // The expected lanes depend on the order of the list, so lanes gets it as timed has sorted it.
    const QList<Occurrence> timed =
        GridDays(events, QTimeZone::systemTimeZone()).timed(QDate(2026, 3, 11), false);
    QStringList ids;
    for (const Occurrence &o : timed)
        ids.append(o.id);
    QCOMPARE(ids, order);
    const GridLanes::LaneMap map = GridLanes::lanes(timed);
    // laneOfSpan is flat, three numbers for each event: those of event 1 are at 3, 4 and 5.
    for (qsizetype i = 0; i < order.size(); ++i) {
        const GridLanes::Lane want{laneOfSpan[3 * i], laneOfSpan[3 * i + 1], laneOfSpan[3 * i + 2]};
        QCOMPARE(map.value(order[i]), want);
    }
}

void tst_GridRules::narrowClustersWiden_data()
{
    // The usable width is the column less 3 points on each side: 156 - 6 = 150. B starts at 53,
    // widens to 93 and ends at 146, partly over C at 103. D already has 100 from its two lanes,
    // more than 93.
    QTest::addColumn<double>("columnWidth");
    QTest::addColumn<QList<double>>("widths"); // A (lane 0), B (lane 1), C (lane 2), D (lane 1, span 2)
    // In the wider row 0.62 of 300 would be 186, yet the slots stay at 100: widening depends on
    // how narrow a slot is, not on the fraction alone.
    QTest::addColumn<QList<double>>("xs");
    // Usable 150: slots of 50; lane 0 widens to 0.62 × 150 = 93; lane 2 keeps its 50 to the end.
    QTest::addRow("usable 150") << 156.0 << QList<double>{93, 93, 50, 100} << QList<double>{3, 53, 103, 53};
    // Usable 300: slots of 100, nothing widens.
    QTest::addRow("usable 300") << 306.0 << QList<double>{100, 100, 100, 200}
                                << QList<double>{3, 103, 203, 103};
}

void tst_GridRules::narrowClustersWiden()
{
    QFETCH(double, columnWidth);
    QFETCH(QList<double>, widths);
    QFETCH(QList<double>, xs);
    const QDate day(2026, 3, 11);
    const QList<Occurrence> events{occ("A", at(2026, 3, 11, 9), at(2026, 3, 11, 12)),
                                   occ("B", at(2026, 3, 11, 9), at(2026, 3, 11, 10)),
                                   occ("C", at(2026, 3, 11, 9, 30), at(2026, 3, 11, 10, 30)),
                                   occ("D", at(2026, 3, 11, 11), at(2026, 3, 11, 11, 30))};
    const QList<Occurrence> timed = GridDays(events, QTimeZone::systemTimeZone()).timed(day, false);
    const GridLanes::LaneMap map = GridLanes::lanes(timed);
    // The expected values stand in the order timed gives: A first as the longer of the two at
    // 9:00, then B, C and D.
    for (qsizetype i = 0; i < timed.size(); ++i) {
        const GridLanes::Frame f = GridLanes::frame(timed[i], map, day, columnWidth, 60);
        QCOMPARE(f.width, widths[i]);
        QCOMPARE(f.x, xs[i]);
        QCOMPARE(f.of, 3);
    }
    // A one-hour block at 9:00 with hours of 60 points: 9 hours down, 2 points short of the next.
    const GridLanes::Frame b = GridLanes::frame(timed[1], map, day, columnWidth, 60);
    QCOMPARE(b.y, 540.0);
    QCOMPARE(b.height, 58.0);
    // Without a lane entry: one full lane.
    const GridLanes::Frame lone = GridLanes::frame(timed[1], {}, day, columnWidth, 60);
    QCOMPARE(lone.width, columnWidth - 6);
    QCOMPARE(lone.x, 3.0);
}

void tst_GridRules::overnightBlocksInTwoColumns()
{
    const Occurrence late = occ("late", at(2026, 3, 11, 22), at(2026, 3, 12, 2));
    const double hourH = 40;
    // An event that crosses midnight but lasts less than 24 hours is a block on both days, not a
    // bar.
    for (const QDate &day : {QDate(2026, 3, 11), QDate(2026, 3, 12)}) {
        const QList<Occurrence> timed = GridDays({late}, QTimeZone::systemTimeZone()).timed(day, false);
        QCOMPARE(timed.size(), 1);
    }
    // The frame is cut at the day's edges: 22:00 lies 880 points down at 40 an hour, and the two
    // hours to midnight give 80 - 2 = 78.
    const GridLanes::Frame first = GridLanes::frame(late, {}, QDate(2026, 3, 11), 100, hourH);
    QCOMPARE(first.y, 22 * hourH);
    QCOMPARE(first.height, 2 * hourH - 2); // down to hour 24
    // The start lies before this day, so the block begins at the top and runs down to 2:00, again
    // 78 high.
    const GridLanes::Frame second = GridLanes::frame(late, {}, QDate(2026, 3, 12), 100, hourH);
    QCOMPARE(second.y, 0.0);
    QCOMPARE(second.height, 2 * hourH - 2);
    QVERIFY(GridDays({late}, QTimeZone::systemTimeZone()).timed(QDate(2026, 3, 13), false).isEmpty());
}

void tst_GridRules::zeroLengthAtMidnight()
{
    const Occurrence point = occ("point", at(2026, 3, 11), at(2026, 3, 11));
    // An event that ends as a day begins is left out of it, as timedSelection shows. One with no
    // length at midnight must be an exception, or it would appear on neither day.
    QCOMPARE(GridDays({point}, QTimeZone::systemTimeZone()).timed(QDate(2026, 3, 11), false).size(), 1);
    QVERIFY(GridDays({point}, QTimeZone::systemTimeZone()).timed(QDate(2026, 3, 10), false).isEmpty());
    const GridLanes::Frame f = GridLanes::frame(point, {}, QDate(2026, 3, 11), 100, 46);
    QCOMPARE(f.y, 0.0);
    // No length less the gap of 2 would be -2; the least height of 20 keeps the block visible.
    QCOMPARE(f.height, 20.0);
}

void tst_GridRules::placeLine_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("line");
    // The line break becomes a comma and a space, and the country is cut off the end.
    QTest::addRow("two lines") << "1 Main St\nSpringfield, USA"
                               << "1 Main St, Springfield";
    QTest::addRow("United States of America") << "1 Main St, United States of America"
                                              << "1 Main St";
    QTest::addRow("abroad") << "Paris, France"
                            << "Paris, France";
    // The endings go in turn, USA before United States. Tried once the other way round, United
    // States would not be at the end yet and would stay.
    QTest::addRow("both endings, USA first") << "Ames, United States, USA"
                                             << "Ames";
    QTest::addRow("empty") << ""
                           << "";
}

void tst_GridRules::placeLine()
{
    QFETCH(QString, place);
    QFETCH(QString, line);
    QCOMPARE(GridLanes::placeLine(place), line);
}

void tst_GridRules::blockLayouts_data()
{
    QTest::addColumn<double>("hourH");
    QTest::addColumn<double>("columnWidth");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("fitHours");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("time");
    QTest::addColumn<int>("titleLines");
    QTest::addColumn<int>("placeLines");
    QTest::addColumn<bool>("smallTitle");
    // A quarter of 44 is 11 points, less the gap of 2 is 9, raised to the least height of 20. The
    // width is 110 - 6 = 104.
    QTest::addRow("15 min, 110 wide: title alone on one line")
        << 44.0 << 110.0 << 15 << true << int(BlockLayout::Kind::titleOnly) << false << 1 << 0 << true;
    // Half of 80 less 2 is 38 points high, and the block is 124 wide; time and title share the two
    // lines.
    QTest::addRow("30 min, 130 wide: time and title in one text")
        << 80.0 << 130.0 << 30 << true << int(BlockLayout::Kind::oneLine) << true << 2 << 0 << false;
    // This block and the next are both 58 high, so the width decides. At 94 the time is dropped
    // and the title gets 3 lines; at 150 the time is shown and the title gets 2.
    QTest::addRow("1 hour, 100 wide: no time, 3 title lines")
        << 60.0 << 100.0 << 60 << true << int(BlockLayout::Kind::stacked) << false << 3 << 2 << false;
    QTest::addRow("1 hour, 156 wide: time, 2 title lines, 1 place line")
        << 60.0 << 156.0 << 60 << true << int(BlockLayout::Kind::stacked) << true << 2 << 1 << false;
    // One hour is 46 - 2 = 44 high and has no place line; two hours are 90 high and have 2. With
    // fitHours off the title leads.
    QTest::addRow("1 hour compact: title first")
        << 46.0 << 156.0 << 60 << false << int(BlockLayout::Kind::titleFirst) << true << 2 << 0 << false;
    QTest::addRow("2 hours compact: the place too")
        << 46.0 << 156.0 << 120 << false << int(BlockLayout::Kind::titleFirst) << true << 2 << 2 << false;
}

void tst_GridRules::blockLayouts()
{
    QFETCH(double, hourH);
    QFETCH(double, columnWidth);
    QFETCH(int, minutes);
    QFETCH(bool, fitHours);
    QFETCH(int, kind);
    QFETCH(bool, time);
    QFETCH(int, titleLines);
    QFETCH(int, placeLines);
    QFETCH(bool, smallTitle);
    const Occurrence o = occ("o", at(2026, 3, 11, 9), at(2026, 3, 11, 9).addSecs(60 * minutes));
    // The size comes from the real frame, so the margins and the least height are already in what
    // choose is given.
    const GridLanes::Frame f = GridLanes::frame(o, {}, QDate(2026, 3, 11), columnWidth, hourH);
    const BlockLayout l = BlockLayout::choose(f.height, f.width, fitHours, true, false);
    QCOMPARE(int(l.kind), kind);
    QCOMPARE(l.showTime, time);
    QCOMPARE(l.titleLines, titleLines);
    QCOMPARE(l.placeLines, placeLines);
    QCOMPARE(l.smallTitle, smallTitle);
    // A travel badge leaves 12 points on the trailing side; narrow blocks keep 62 points of text.
    QCOMPARE(BlockLayout::choose(f.height, f.width, fitHours, true, true).badgePadding, 12.0);
    QCOMPARE(BlockLayout::choose(f.height, 70, fitHours, true, false).minimumTextWidth, 62.0);
}

void tst_GridRules::allDaySelection()
{
    const QDate day(2026, 3, 11);
    Occurrence declined = occ("declined", at(2026, 3, 11), at(2026, 3, 11, 23, 59), true);
    declined.declined = true;
    // longNight lasts 25 and a half hours and becomes a bar without being marked all-day;
    // shortNight lasts 10 and does not. endsAtStart is over as the day begins, so it is not on it.
    const QList<Occurrence> all{
        occ("allday", at(2026, 3, 11), at(2026, 3, 11, 23, 59), true),
        occ("exactly24", at(2026, 3, 11, 10), at(2026, 3, 12, 10)),
        occ("longNight", at(2026, 3, 10, 22), at(2026, 3, 11, 23, 30)),
        occ("shortNight", at(2026, 3, 10, 22), at(2026, 3, 11, 8)),
        occ("endsAtStart", at(2026, 3, 9), at(2026, 3, 11), true),
        declined,
    };
    QStringList ids;
    // The flag for declined events comes before the day here, the other way round from
    // GridDays::timed.
    for (const Occurrence &o : AllDayLayout::allDay(all, false, day))
        ids.append(o.id);
    QCOMPARE(ids, (QStringList{"allday", "exactly24", "longNight"}));
    QCOMPARE(AllDayLayout::allDay(all, true, day).size(), 4);
    // A 24-hour event is a bar on both days it touches.
    QCOMPARE(AllDayLayout::allDay(all, false, QDate(2026, 3, 12)).size(), 1);
}

void tst_GridRules::allDayStrips_data()
{
    QTest::addColumn<QList<QList<Occurrence>>>("days");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("hiddenOnDay0");
    // Day 0 is 9 March. An event of several days stands in the list of each day it covers, as all3
    // does below, and allDaySegments joins the copies into one bar.
    const Occurrence one = occ("one", at(2026, 3, 9), at(2026, 3, 9, 23, 59), true);
    const Occurrence two = occ("two", at(2026, 3, 10), at(2026, 3, 10, 23, 59), true);
    const Occurrence all3 = occ("all3", at(2026, 3, 9), at(2026, 3, 11, 23, 59), true);
    const Occurrence a = occ("a", at(2026, 3, 9), at(2026, 3, 9, 23, 59), true);
    const Occurrence b = occ("b", at(2026, 3, 9), at(2026, 3, 9, 23, 59), true);
    const Occurrence c = occ("c", at(2026, 3, 9), at(2026, 3, 9, 23, 59), true);
    const Occurrence d = occ("d", at(2026, 3, 9), at(2026, 3, 9, 23, 59), true);
    const Occurrence later = occ("later", at(2026, 3, 10), at(2026, 3, 11, 23, 59), true);
    const Occurrence earlier = occ("earlier", at(2026, 3, 9), at(2026, 3, 10, 23, 59), true);
    // With no bars the height is 0, so the strip takes no room.
    QTest::addRow("nothing: no strip")
        << QList<QList<Occurrence>>{{}, {}, {}} << QStringList{} << QList<int>{} << 0.0 << 0;
    // Up to three rows the height is 24 a row and 8 more: 32, 56, 80.
    QTest::addRow("one bar: 32") << QList<QList<Occurrence>>{{one}, {}, {}} << QStringList{"one"}
                                 << QList<int>{0} << 32.0 << 0;
    // all3 goes first for its length, though one comes before it in the list, and so gets the top
    // row.
    QTest::addRow("the longer first") << QList<QList<Occurrence>>{{one, all3}, {all3}, {all3}}
                                      << QStringList{"all3", "one"} << QList<int>{0, 1} << 56.0 << 0;
    // one and two have no day in common, so row 0 is free for both.
    QTest::addRow("neighbouring days share a row")
        << QList<QList<Occurrence>>{{one}, {two}, {}} << QStringList{"one", "two"} << QList<int>{0, 0} << 32.0
        << 0;
    QTest::addRow("the same day takes two rows")
        << QList<QList<Occurrence>>{{a, b}, {}, {}} << QStringList{"a", "b"} << QList<int>{0, 1} << 56.0 << 0;
    // Both last two days and meet on 10 March, so they need two rows; the earlier start breaks the
    // tie.
    QTest::addRow("equal spans: the earlier first")
        << QList<QList<Occurrence>>{{earlier}, {later, earlier}, {later}} << QStringList{"earlier", "later"}
        << QList<int>{0, 1} << 56.0 << 0;
    QTest::addRow("three rows: 80, no menu")
        << QList<QList<Occurrence>>{{a, b, c}, {}, {}} << QStringList{"a", "b", "c"} << QList<int>{0, 1, 2}
        << 80.0 << 0;
    // d gets row 3, but only rows 0 to 2 are shown. It counts as hidden under its day, and that
    // adds 20 to the 80 of three rows.
    QTest::addRow("four on a day: 100, one left out")
        << QList<QList<Occurrence>>{{a, b, c, d}, {}, {}} << QStringList{"a", "b", "c", "d"}
        << QList<int>{0, 1, 2, 3} << 100.0 << 1;
}

void tst_GridRules::allDayStrips()
{
    QFETCH(QList<QList<Occurrence>>, days);
    QFETCH(QStringList, order);
    QFETCH(QList<int>, rows);
    QFETCH(double, height);
    QFETCH(int, hiddenOnDay0);
    const QList<AllDayLayout::AllDaySegment> segments = AllDayLayout::allDaySegments(days, int(days.size()));
    QStringList ids;
    QList<int> got;
    // The segments hold the bars that will be left out as well, with their rows; what to hide is
    // decided later, in plan.
    for (const AllDayLayout::AllDaySegment &s : segments) {
        ids.append(s.o.id);
        got.append(int(s.row));
    }
    QCOMPARE(ids, order);
    QCOMPARE(got, rows);
    const AllDayLayout::Plan plan = AllDayLayout::plan(segments, int(days.size()));
    QCOMPARE(plan.height, height);
    QCOMPARE(plan.hidden.value(0).size(), hiddenOnDay0);
    QVERIFY(plan.shown.size() <= 3 * days.size());
    if (hiddenOnDay0) QCOMPARE(plan.hidden[0].first().o.id, QStringLiteral("d"));
}

void tst_GridRules::overflowCountsUnderEachDay()
{
    // These three cover the first three days and fill the rows that are shown, so a fourth bar
    // over the same days has to be left out.
    const QList<Occurrence> fill{occ("f1", at(2026, 3, 9), at(2026, 3, 11, 23, 59), true),
                                 occ("f2", at(2026, 3, 9), at(2026, 3, 11, 23, 59), true),
                                 occ("f3", at(2026, 3, 9), at(2026, 3, 11, 23, 59), true)};
    const Occurrence wide = occ("wide", at(2026, 3, 9), at(2026, 3, 11, 23, 59), true);
    QList<QList<Occurrence>> days{fill, fill, fill, {}};
    for (int i = 0; i < 3; ++i)
        days[i].append(wide);
    const AllDayLayout::Plan plan = AllDayLayout::plan(AllDayLayout::allDaySegments(days, 4), 4);
    // The one hidden bar counts under each day it covers, not just under the day it starts on.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(plan.hidden[i].size(), 1);
    QVERIFY(plan.hidden[3].isEmpty());
    QCOMPARE(plan.rowsShown, 3);
}

void tst_GridRules::dayTints_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("focus");
    QTest::addColumn<bool>("fitHours");
    QTest::addColumn<bool>("shade");
    QTest::addColumn<QString>("role");
    QTest::addColumn<double>("opacity");
    const QDate today(2026, 3, 11); // a Wednesday
    QTest::addRow("today") << "en_US" << today << QDate(2026, 3, 12) << true << true << "accentSoft" << 0.7;
    // Today comes before the focus: a day that is both gets 0.7, not 0.32.
    QTest::addRow("today is also focused")
        << "en_US" << today << today << true << true << "accentSoft" << 0.7;
    QTest::addRow("another focused day, wide")
        << "en_US" << QDate(2026, 3, 12) << QDate(2026, 3, 12) << true << true << "accentSoft" << 0.32;
    // The compact grid does not mark the focus, so the day falls through to the weekend rule, and
    // a Thursday gets no tint.
    QTest::addRow("another focused day, compact")
        << "en_US" << QDate(2026, 3, 12) << QDate(2026, 3, 12) << false << true << "ink" << 0.0;
    // No tint is expressed as ink at opacity 0, so the shaded and unshaded cases differ in alpha
    // alone.
    QTest::addRow("Saturday") << "en_US" << QDate(2026, 3, 14) << today << true << true << "ink" << 0.06;
    QTest::addRow("Saturday, shading off")
        << "en_US" << QDate(2026, 3, 14) << today << true << false << "ink" << 0.0;
    // The weekend is taken from the locale: a rule that named Saturday and Sunday would fail this
    // row and the next.
    QTest::addRow("Friday where the weekend is Friday and Saturday")
        << "ar_SA" << QDate(2026, 3, 13) << today << true << true << "ink" << 0.06;
    QTest::addRow("Sunday is a working day there")
        << "ar_SA" << QDate(2026, 3, 15) << today << true << true << "ink" << 0.0;
}

void tst_GridRules::dayTints()
{
    QFETCH(QString, locale);
    QFETCH(QDate, date);
    QFETCH(QDate, focus);
    QFETCH(bool, fitHours);
    QFETCH(bool, shade);
    QFETCH(QString, role);
    QFETCH(double, opacity);
    QLocale::setDefault(QLocale(locale));
    const DynamicColor tint = GridMarks::dayTint(date, QDate(2026, 3, 11), focus, fitHours, shade);
    const DynamicColor base = role == QLatin1String("accentSoft") ? Theme::accentSoft() : Theme::ink();
    // The tint may change the alpha only; light and dark must remain the theme's own.
    QCOMPARE(tint.light, base.light);
    QCOMPARE(tint.dark, base.dark);
    QCOMPARE(tint.alpha, opacity);
}

void tst_GridRules::nowLineGeometry()
{
    QList<QDate> week;
    for (int i = 0; i < 7; ++i)
        week.append(QDate(2026, 3, 8).addDays(i));
    const QDateTime t = at(2026, 3, 11, 9, 30); // the fourth column
    const GridMarks::NowLine w = GridMarks::nowLine(week, 100, 60, t, true, 54);
    QVERIFY(w.shown);
    QCOMPARE(w.index, 3);
    QCOMPARE(w.y, 570.0);
    // The column starts at 54 + 3 * 100 = 354. The dot is 9 points across and centred on y 570;
    // the bar takes over at 359, where the dot ends, and stops at 450, 4 short of the next column.
    QCOMPARE(w.dot, QRectF(54 + 300 - 4, 565.5, 9, 9));
    QCOMPARE(w.bar, QRectF(54 + 300 + 5, 569, 91, 2));
    // The faint line crosses all seven columns, starting past the gutter. Being 1 point high, it
    // starts at 569.5 to lie centred on 570 like the bar of 2.
    QCOMPARE(w.faint, QRectF(54, 569.5, 700, 1));
    QCOMPARE(w.label.left(), 0.0);
    QCOMPARE(w.label.width(), 50.0);
    // The fifth argument turns on the faint line and the label; without them the now line is still
    // shown.
    const GridMarks::NowLine today = GridMarks::nowLine(week, 100, 60, t, false, 54);
    QVERIFY(today.shown);
    QVERIFY(today.faint.isNull());
    QVERIFY(today.label.isNull());
    // 18 March is a Wednesday too: the date has to be in the list, the weekday is not enough.
    QVERIFY(!GridMarks::nowLine(week, 100, 60, at(2026, 3, 18, 9), true, 54).shown);
    // Midnight gives a y of 0, so it is shown, not y, that tells whether there is a line.
    QCOMPARE(GridMarks::nowLine(week, 100, 60, at(2026, 3, 11), true, 54).y, 0.0);
    QCOMPARE(GridMarks::nowLine(week, 100, 60, at(2026, 3, 11, 23, 59), true, 54).y, (23 + 59 / 60.0) * 60);
}

void tst_GridRules::hatchSegments()
{
    const QList<QLineF> lines = Hatch::segments(100, 20);
    // Each diagonal goes as far right as it rises. The first therefore starts 20 points, the
    // height, left of the box and just meets its top left corner; starting at 0 would leave that
    // corner bare.
    QCOMPARE(lines.first(), QLineF(-20, 20, 0, 0));
    QCOMPARE(lines.at(1).p1().x(), -13.0);
    QCOMPARE(lines.at(2).p1().x(), -6.0);
    QCOMPARE(lines.at(3).p1().x(), 1.0);
    // Lines are 7 apart: -20 + 17 * 7 = 99 is the last start within the width of 100, which makes
    // 18 lines.
    QCOMPARE(lines.last().p1().x(), 99.0);
    QCOMPARE(lines.size(), 18);
}

void tst_GridRules::pastGutter_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<QRectF>("clip");
    // The clip starts past the gutter and is as wide as the page or the room left, whichever is
    // less: 600 - 54 = 546 against 700.
    QTest::addRow("wider page than room") << 600.0 << QRectF(54, 0, 546, 300);
    // 40 - 54 would be a width of -14; it stops at 0, and nothing is left to draw in.
    QTest::addRow("narrower than the gutter") << 40.0 << QRectF(54, 0, 0, 300);
}

void tst_GridRules::pastGutter()
{
    QFETCH(double, width);
    QFETCH(QRectF, clip);
    // The outer parentheses are needed: without them the macro would split its arguments at the
    // comma inside the braces.
    QCOMPARE((PastGutter{54, 700}.path(QRectF(0, 0, width, 300))), clip);
}

void tst_GridRules::fadeWithSlide_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("opacity");
    QTest::addRow("at rest") << 0.0 << 1.0;
    // The opacity falls by twice the share of the page slid, in either direction: 1 - 2 * 200 /
    // 800 = 0.5. It reaches 0 at half a page and stays there.
    QTest::addRow("a quarter page") << 200.0 << 0.5;
    QTest::addRow("a quarter page back") << -200.0 << 0.5;
    QTest::addRow("half a page") << 400.0 << 0.0;
    QTest::addRow("a whole page") << 800.0 << 0.0;
}

void tst_GridRules::fadeWithSlide()
{
    QFETCH(double, x);
    QFETCH(double, opacity);
    QCOMPARE((FadeWithSlide{true, 800}.opacity(x)), opacity);
    // With the flag off the offset has no effect.
    QCOMPARE((FadeWithSlide{false, 800}.opacity(x)), 1.0);
}

// QTEST_MAIN creates the application object before the tests run, and initTestCase needs it to
// change the font. The moc output is included below because the class is declared in a source
// file.
QTEST_MAIN(tst_GridRules)
#include "tst_GridRules.moc"
