/*
 * Checks the month board's layout rules by direct calls, without a widget: which dates fill the
 * rows, which events land on a day and in what order, which become bars, and how much a cell of a
 * given height can show. The table-driven tests pair a function that lists cases with one that
 * fetches and compares them. Time zone and default locale are process-wide and set once before the
 * first test, so a test that changes the locale has to put it back.
 */
#include "GridTestWorld.h"
#include "calendar/grids/MonthBoardRules.h"

#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using gridtest::at;
using gridtest::ids;
using gridtest::occ;

class tst_MonthBoardRules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rows_data();
    void rows();
    void quarterRows();
    void firstWeekdayStartsRows_data();
    void firstWeekdayStartsRows();
    void items_data();
    void items();
    void itemOrder();
    void barOrLine_data();
    void barOrLine();
    void barRows_data();
    void barRows();
    void hiddenBarsCountUndrawnRows();
    void fit_data();
    void fit();
    void busyCountKeepsItsDigits_data();
    void busyCountKeepsItsDigits();
};

void tst_MonthBoardRules::initTestCase()
{
    // tzset() rereads the variable, so it has to be set first. The event times and the
    // systemTimeZone() used below depend on it.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // A first weekday of 0 is taken from the default locale, so the sweep in rows() needs a fixed
    // one.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_MonthBoardRules::rows_data()
{
    QTest::addColumn<QDate>("focus");
    QTest::addColumn<int>("firstWeekday");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<QDate>("firstShown");
    QTest::addColumn<QDate>("lastShown");
    // February 2026 begins on a Sunday and has 28 days: four weeks, and a fifth wholly in March.
    QTest::addRow("28-day month on the first weekday has 5 rows")
        << QDate(2026, 2, 14) << 1 << 5 << QDate(2026, 2, 1) << QDate(2026, 3, 7);
    // August 2026 begins on a Saturday (the last day of a Sunday week) and has 31 days.
    QTest::addRow("31-day month from the week's last day has 6 rows")
        << QDate(2026, 8, 31) << 1 << 6 << QDate(2026, 7, 26) << QDate(2026, 9, 5);
    // March 2026 with Monday first: 1 March is a Sunday, so the first row is all February but one day.
    QTest::addRow("Monday-first month needing six weeks stops at six")
        << QDate(2026, 3, 1) << 2 << 6 << QDate(2026, 2, 23) << QDate(2026, 4, 5);
    // 1 December 2026 is a Tuesday, so the row starts on Sunday 29 November; 35 days from there
    // end on 2 January.
    QTest::addRow("an ordinary month has 5 rows")
        << QDate(2026, 12, 12) << 1 << 5 << QDate(2026, 11, 29) << QDate(2027, 1, 2);
}

void tst_MonthBoardRules::rows()
{
    QFETCH(QDate, focus);
    QFETCH(int, firstWeekday);
    QFETCH(int, rowCount);
    QFETCH(QDate, firstShown);
    QFETCH(QDate, lastShown);
    const QList<QList<QDate>> weeks = MonthBoardRules::weeks(focus, firstWeekday);
    QCOMPARE(weeks.size(), rowCount);
    QCOMPARE(weeks.first().first(), firstShown);
    QCOMPARE(weeks.last().last(), lastShown);
    for (const QList<QDate> &row : weeks) {
        QCOMPARE(row.size(), 7);
        QCOMPARE(row.first().addDays(6), row.last());
    }
    // No month of several years, under any first weekday, has fewer than 5 or more than 6 rows.
    for (int m = 0; m < 48; ++m)
        for (int first = 0; first <= 7; ++first) {
            // 48 months under eight settings, 0 for the locale's weekday and 1 to 7, make 384
            // grids. February 2026 with Sunday first would fit in four rows and still has to give
            // five.
            const qsizetype n = MonthBoardRules::weeks(QDate(2024, 1, 1).addMonths(m), first).size();
            QVERIFY2(n == 5 || n == 6, qPrintable(QString::number(m)));
        }
}

void tst_MonthBoardRules::quarterRows()
{
    // The third argument replaces the month's own row count. 1 January 2026 is a Thursday, so the
    // first row starts on Sunday 28 December, and 13 rows are 91 days, which end on 28 March.
    const QList<QList<QDate>> weeks = MonthBoardRules::weeks(QDate(2026, 1, 1), 1, 13);
    QCOMPARE(weeks.size(), 13);
    QCOMPARE(weeks.first().first(), QDate(2025, 12, 28));
    QCOMPARE(weeks.last().last(), QDate(2026, 3, 28)); // 29–31 March are not on this page
    // Zero or fewer rows give an empty list, on which first() and last() must not be called.
    QVERIFY(MonthBoardRules::weeks(QDate(2026, 1, 1), 1, 0).isEmpty());
    QVERIFY(MonthBoardRules::weeks(QDate(2026, 1, 1), 1, -3).isEmpty());
}

void tst_MonthBoardRules::firstWeekdayStartsRows_data()
{
    QTest::addColumn<QString>("locale");
    // Here 1 is Sunday and 7 Saturday, while Qt has 1 for Monday and 7 for Sunday: 2 becomes Qt's
    // 1, and 7 becomes Qt's 6.
    QTest::addColumn<int>("firstWeekday");
    QTest::addColumn<int>("rowStartsOn"); // Qt weekday
    QTest::addRow("2 starts on Monday") << "en_US" << 2 << int(Qt::Monday);
    QTest::addRow("7 starts on Saturday") << "en_US" << 7 << int(Qt::Saturday);
    QTest::addRow("0 keeps the US calendar's Sunday") << "en_US" << 0 << int(Qt::Sunday);
    QTest::addRow("0 keeps the German calendar's Monday") << "de_DE" << 0 << int(Qt::Monday);
}

void tst_MonthBoardRules::firstWeekdayStartsRows()
{
    QFETCH(QString, locale);
    QFETCH(int, firstWeekday);
    QFETCH(int, rowStartsOn);
    QLocale::setDefault(QLocale(locale));
    const QList<QList<QDate>> weeks = MonthBoardRules::weeks(QDate(2026, 5, 20), firstWeekday);
    // Put back before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the row's locale in force for later tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const QList<QDate> &row : weeks)
        QCOMPARE(row.first().dayOfWeek(), rowStartsOn);
    QVERIFY(weeks.first().contains(QDate(2026, 5, 1)));
}

void tst_MonthBoardRules::items_data()
{
    QTest::addColumn<Occurrence>("event");
    QTest::addColumn<bool>("showDeclined");
    QTest::addColumn<QList<QDate>>("shownOn");
    const QList<QDate> days = {QDate(2026, 3, 9), QDate(2026, 3, 10), QDate(2026, 3, 11)};
    Occurrence overnight = occ("late", at(2026, 3, 9, 22), at(2026, 3, 10, 2));
    QTest::addRow("22:00 to 02:00 on both days") << overnight << false << days.mid(0, 2);
    // The end is exclusive: 00:00 on the 10th leaves the 9th as the last day.
    QTest::addRow("an end at midnight stays off the next day")
        << occ("ends", at(2026, 3, 9, 20), at(2026, 3, 10)) << false << days.mid(0, 1);
    // An exclusive end alone would leave an empty span on no day, so it is kept on the day of its
    // start.
    QTest::addRow("zero length at midnight on its own day only")
        << occ("instant", at(2026, 3, 10), at(2026, 3, 10)) << false << days.mid(1, 1);
    QTest::addRow("zero length at noon")
        << occ("noon", at(2026, 3, 11, 12), at(2026, 3, 11, 12)) << false << days.mid(2, 1);
    QTest::addRow("all-day over two days")
        << occ("trip", at(2026, 3, 10), at(2026, 3, 12), true) << false << days.mid(1, 2);
    Occurrence declined = occ("no", at(2026, 3, 10, 9), at(2026, 3, 10, 10));
    declined.declined = true;
    QTest::addRow("declined hidden") << declined << false << QList<QDate>{};
    QTest::addRow("declined shown with showDeclined") << declined << true << days.mid(1, 1);
    Occurrence canceled = occ("off", at(2026, 3, 10, 9), at(2026, 3, 10, 10));
    canceled.canceled = true;
    QTest::addRow("canceled never, even with showDeclined") << canceled << true << QList<QDate>{};
}

void tst_MonthBoardRules::items()
{
    QFETCH(Occurrence, event);
    QFETCH(bool, showDeclined);
    QFETCH(QList<QDate>, shownOn);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // No case expects the 12th, so an all-day end at midnight that day would fail here if it were
    // taken as inclusive.
    for (const QDate &day : {QDate(2026, 3, 9), QDate(2026, 3, 10), QDate(2026, 3, 11), QDate(2026, 3, 12)}) {
        const QList<Occurrence> items = MonthBoardRules::itemsOn({event}, showDeclined, day, zone);
        QCOMPARE(items.size(), shownOn.contains(day) ? 1 : 0);
    }
}

void tst_MonthBoardRules::itemOrder()
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // "long" starts on 9 March, before "allday", yet comes after it: the all-day flag outranks the
    // start, and lasting 48 hours does not count as all-day. "b-10" stays ahead of "a-10" although
    // it ends later and its name sorts later, so neither settles a tie.
    const QList<Occurrence> store = {
        occ("b-10", at(2026, 3, 10, 10), at(2026, 3, 10, 11)),
        occ("long", at(2026, 3, 9, 8), at(2026, 3, 11, 8)),
        occ("a-10", at(2026, 3, 10, 10), at(2026, 3, 10, 10, 30)),
        occ("allday", at(2026, 3, 10), at(2026, 3, 11), true),
        occ("early", at(2026, 3, 10, 7), at(2026, 3, 10, 8)),
    };
    // All-day first; then by start; equal starts keep the store's order.
    QCOMPARE(ids(MonthBoardRules::itemsOn(store, false, QDate(2026, 3, 10), zone)),
             QStringList({"allday", "long", "early", "b-10", "a-10"}));
}

void tst_MonthBoardRules::barOrLine_data()
{
    QTest::addColumn<Occurrence>("event");
    QTest::addColumn<bool>("bar");
    // The limit is inclusive: 1,440 minutes make a bar, 1,439 a line.
    QTest::addRow("exactly 24 hours is a bar") << occ("a", at(2026, 3, 10, 9), at(2026, 3, 11, 9)) << true;
    QTest::addRow("23 h 59 min is a line") << occ("b", at(2026, 3, 10, 9), at(2026, 3, 11, 8, 59)) << false;
    QTest::addRow("all-day is a bar") << occ("c", at(2026, 3, 10), at(2026, 3, 11), true) << true;
    QTest::addRow("an hour is a line") << occ("d", at(2026, 3, 10, 9), at(2026, 3, 10, 10)) << false;
}

void tst_MonthBoardRules::barOrLine()
{
    QFETCH(Occurrence, event);
    QFETCH(bool, bar);
    QCOMPARE(MonthBoardRules::isBar(event), bar);
}

void tst_MonthBoardRules::barRows_data()
{
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("segmentRows"); // bar rows the row's segments need
    QTest::addColumn<int>("drawn");
    QTest::addRow("no bars draw no bar row") << 200.0 << 0 << 0;
    // The second row appears between heights 96 and 97. What the segments need caps the number,
    // and so does a limit of two.
    QTest::addRow("96 draws one of two") << 96.0 << 2 << 1;
    QTest::addRow("97 draws two") << 97.0 << 2 << 2;
    QTest::addRow("97 with one needed draws one") << 97.0 << 1 << 1;
    QTest::addRow("tall rows still draw two of four") << 300.0 << 4 << 2;
}

void tst_MonthBoardRules::barRows()
{
    QFETCH(double, height);
    QFETCH(int, segmentRows);
    QFETCH(int, drawn);
    // Overlapping all-day events across the week stack one bar row each.
    QList<QList<Occurrence>> days(7);
    // Each event is listed under all seven days but has to come back as one segment, so two events
    // give two segments, not fourteen.
    for (int i = 0; i < segmentRows; ++i)
        for (int d = 0; d < 7; ++d)
            days[d].append(occ(QString::number(i), at(2026, 3, 8), at(2026, 3, 15), true));
    const QList<MonthBoardRules::AllDaySegment> segments = MonthBoardRules::rowSegments(days);
    QCOMPARE(segments.size(), qsizetype(segmentRows));
    QCOMPARE(MonthBoardRules::barRows(height, segments), drawn);
}

void tst_MonthBoardRules::hiddenBarsCountUndrawnRows()
{
    // Three bars: a week-long one, then two on Tuesday–Wednesday that stack beneath it.
    QList<QList<Occurrence>> days(7);
    for (int d = 0; d < 7; ++d)
        days[d].append(occ("week", at(2026, 3, 8), at(2026, 3, 15), true));
    // Index 0 is Sunday 8 March, so 2 and 3 are the 10th and 11th; the end on the 12th is
    // exclusive.
    for (int d = 2; d <= 3; ++d) {
        days[d].append(occ("x", at(2026, 3, 10), at(2026, 3, 12), true));
        days[d].append(occ("y", at(2026, 3, 10), at(2026, 3, 12), true));
    }
    // A day's timed event of 23 h 59 min runs as a line, not as a bar.
    days[5].append(occ("short", at(2026, 3, 13, 0, 0), at(2026, 3, 13, 23, 59)));
    const QList<MonthBoardRules::AllDaySegment> segments = MonthBoardRules::rowSegments(days);
    QCOMPARE(segments.size(), 3);
    // The arguments are the segments, the bar rows drawn and the day's index. One drawn row holds
    // the week-long bar, so Tuesday hides x and y; a second row leaves one of them hidden on
    // Wednesday.
    QCOMPARE(MonthBoardRules::hiddenBars(segments, 1, 0), 0);
    QCOMPARE(MonthBoardRules::hiddenBars(segments, 1, 2), 2);
    QCOMPARE(MonthBoardRules::hiddenBars(segments, 2, 3), 1);
    QCOMPARE(MonthBoardRules::hiddenBars(segments, 2, 4), 0);
}

void tst_MonthBoardRules::fit_data()
{
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("barRows");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("hidden");
    QTest::addColumn<int>("drawn");
    QTest::addColumn<int>("more");
    QTest::addRow("120, three lines: all, no count line") << 120.0 << 2 << 3 << 0 << 3 << 0;
    // Once anything is left out, the count takes a line's place: where three lines fit, only two
    // are drawn. The count adds undrawn lines and hidden bars, 4 - 2 + 1 = 3.
    QTest::addRow("120, four lines and a hidden bar: two and 3 more") << 120.0 << 2 << 4 << 1 << 2 << 3;
    QTest::addRow("130, one line and four hidden bars: it and 4 more") << 130.0 << 2 << 1 << 4 << 1 << 4;
    QTest::addRow("fit 0 draws nothing but counts") << 40.0 << 1 << 2 << 0 << 0 << 2;
    QTest::addRow("a negative fit counts as 0") << 20.0 << 2 << 1 << 1 << 0 << 2;
    QTest::addRow("only hidden bars that fit are counted") << 200.0 << 1 << 0 << 2 << 0 << 2;
    QTest::addRow("nothing to show") << 120.0 << 0 << 0 << 0 << 0 << 0;
}

void tst_MonthBoardRules::fit()
{
    QFETCH(double, height);
    QFETCH(int, barRows);
    QFETCH(int, lines);
    QFETCH(int, hidden);
    QFETCH(int, drawn);
    QFETCH(int, more);
    // The arguments run lines, height, bar rows, hidden, unlike the columns; three are ints, so
    // swapped ones would still compile. The extra parentheses keep the macro from splitting at the
    // comma inside the braces.
    QCOMPARE(MonthBoardRules::fit(lines, height, barRows, hidden), (MonthBoardRules::Fit{drawn, more}));
}

void tst_MonthBoardRules::busyCountKeepsItsDigits_data()
{
    QTest::addColumn<double>("room");
    QTest::addColumn<QString>("note");
    QTest::addColumn<double>("titleWidth");
    // Each letter 7 wide; "Billion seconds" is 105, "+3,599" 42, "Mmmm…" 35, "M…" 14; a spacing of 4.
    QTest::addRow("room for the whole note") << 300.0 << QStringLiteral("+3,599 more this day") << 105.0;
    // The whole note needs 140 by itself. The middle form needs 77 and leaves 140 - 4 - 77 = 59,
    // above the 35 the title should keep.
    QTest::addRow("room for the middle form") << 140.0 << QStringLiteral("+3,599 more") << 59.0;
    // The middle form would leave 90 - 4 - 77 = 9, too little, so the short one is used: 90 - 4 -
    // 42 = 44.
    QTest::addRow("the title cut to a few letters") << 90.0 << QStringLiteral("+3,599") << 44.0;
    // A month cell at its usual width: the count takes the title's letters but the first.
    QTest::addRow("the title cut to its first letter") << 75.0 << QStringLiteral("+3,599") << 29.0;
    // Narrower than the title's first letter and the count: the count is cut.
    QTest::addRow("too narrow for both") << 40.0 << QStringLiteral("+3,599") << 14.0;
}

void tst_MonthBoardRules::busyCountKeepsItsDigits()
{
    QFETCH(double, room);
    QFETCH(QString, note);
    QFETCH(double, titleWidth);
    const auto widthOf = [](const QString &text, bool) { return 7.0 * double(text.size()); };
    // Ordered from longest to shortest; the longest form that leaves the title enough room is
    // chosen.
    const QStringList notes{QStringLiteral("+3,599 more this day"), QStringLiteral("+3,599 more"),
                            QStringLiteral("+3,599")};
    const MonthBoardRules::NoteLine line =
        MonthBoardRules::noteLine(QStringLiteral("Billion seconds"), notes, room, 4, QStringLiteral("Mmmm…"),
                                  QStringLiteral("M…"), widthOf);
    QCOMPARE(line.note, note);
    QCOMPARE(line.titleWidth, titleWidth);
    // Title, spacing and note stay within the room.
    QVERIFY(line.titleWidth + 4 + line.noteWidth <= room);
    // Without a count the title has the room.
    QCOMPARE(MonthBoardRules::noteLine(QStringLiteral("Billion seconds"), {}, room, 4,
                                       QStringLiteral("Mmmm…"), QStringLiteral("M…"), widthOf)
                 .titleWidth,
             room);
}

QTEST_GUILESS_MAIN(tst_MonthBoardRules)
#include "tst_MonthBoardRules.moc"
