/*
 * Checks the starts IcsRuleWalk lists for recurrence rules, against libical's own iterator and
 * against fixed tables. Rule text goes through ruleOf, which parses it, reads it into an IcsRule
 * and settles its COUNT; the walks then run over that settled rule. Times are compared as wall
 * seconds, the Julian day times 86,400 plus the second of the day, so no time zone enters the
 * comparison. Each walk draws on an IcsSteps budget handed to it, and running out of steps ends a
 * walk early, so the tests give their walks fresh budgets.
 */
#include "calendar/store/IcsRule.h"
#include "calendar/store/IcsRuleWalk.h"
#include "calendar/store/IcsSteps.h"

#include <QTest>

#include <libical/ical.h>

using namespace tessel::calendar;

namespace {
// Takes the first 15 characters, the length of "20260310T120001", so a trailing Z would be dropped
// and the digits read as a plain wall clock.
QDateTime wallTime(const QByteArray &text)
{
    return QDateTime::fromString(QString::fromLatin1(text.left(15)), QStringLiteral("yyyyMMddTHHmmss"));
}

qint64 wallOf(const QDateTime &t)
{
    return IcsRuleWalk::wallSecs(t.date(), t.time());
}

// The inverse of wallOf, for readable failures. It needs a wall that is not negative, as the
// remainder is taken as the second of the day; at most 86,399 times 1,000, it fits an int.
QString wallText(qint64 wall)
{
    return QDateTime(QDate::fromJulianDay(wall / 86400),
                     QTime::fromMSecsSinceStartOfDay(int(wall % 86400) * 1000))
        .toString(Qt::ISODate);
}

// The rule as the store reads it for a series that starts at `dtstart` (a floating wall clock), its
// COUNT settled.
IcsRule ruleOf(const QByteArray &text, const QByteArray &dtstart, bool *cut = nullptr)
{
    // Parsed by libical, as in walkLibical, so both sides of a comparison start from the same
    // reading of the text.
    const icalrecurrencetype r = icalrecurrencetype_from_string(text.constData());
    const QDateTime start = wallTime(dtstart);
    std::optional<qint64> until;
    // libical marks a rule without UNTIL by a null time. Left unset here, it stays apart from a
    // real end.
    if (!icaltime_is_null_time(r.until))
        until = IcsRuleWalk::wallSecs(QDate(r.until.year, r.until.month, r.until.day),
                                      QTime(r.until.hour, r.until.minute, r.until.second));
    std::optional<IcsRule> rule = IcsRule::read(r, start.date().toJulianDay(),
                                                start.time().msecsSinceStartOfDay() / 1000, false, until);
    // A rule the store does not read gives a default IcsRule and leaves `cut` as the caller set
    // it, so callers must initialise their flag.
    if (!rule) return {};
    // Settling has a budget of its own, apart from the walks'. The rows that expect a cut, or
    // none, depend on its size.
    IcsSteps steps(8'000'000);
    IcsRuleWalk::settle(*rule, steps);
    if (cut) *cut = rule->cut;
    return *rule;
}

// Every start the walk lists from `fromDay` on, before `stopWall` (busy days list their hours' first).
QList<qint64> walkOurs(const IcsRule &rule, qint64 fromDay, qint64 stopWall, IcsSteps &steps)
{
    QList<qint64> out;
    // `stopWall` is exclusive, so the last day is that of the second before it. A stop at
    // midnight, (day + 1) * 86400, gives `day` and not the day after.
    IcsRuleWalk walk(rule, fromDay, (stopWall - 1) / 86400);
    while (const std::optional<IcsRuleWalk::Day> d = walk.next(steps)) {
        for (const int sec : d->secs) {
            const qint64 wall = d->day * 86400 + sec;
            // The last day is walked whole and may run past a stop in its middle. The starts come
            // in order, so the first one too late ends the list.
            if (wall >= stopWall) return out;
            out.append(wall);
        }
    }
    return out;
}

// Every start libical's own iterator gives from the series' start, up to `stopWall`.
QList<qint64> walkLibical(const QByteArray &rule, const QByteArray &dtstart, qint64 stopWall)
{
    QList<qint64> out;
    icalrecur_iterator *it = icalrecur_iterator_new(icalrecurrencetype_from_string(rule.constData()),
                                                    icaltime_from_string(dtstart.constData()));
    // No iterator means an empty list, which the caller's check for more than three starts turns
    // into a failure.
    if (!it) return out;
    // A null time ends a rule that has run out by COUNT or UNTIL; a rule with no end is stopped by
    // `stopWall` below.
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t);
         t = icalrecur_iterator_next(it)) {
        const qint64 wall =
            IcsRuleWalk::wallSecs(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
        // Leaves by break, not return, so that the iterator, owned here, is freed on this path
        // too.
        if (wall >= stopWall) break;
        out.append(wall);
    }
    icalrecur_iterator_free(it);
    return out;
}
} // namespace

// Table-driven tests: Qt Test runs each slot once for every row its `_data` twin adds, and QFETCH
// picks the columns by name and type, so a column changed in one must be changed in the other.
class tst_IcsRuleWalk : public QObject
{
    Q_OBJECT
private slots:
    void walksAsLibicalDoes_data();
    void walksAsLibicalDoes();
    void startsOfADay_data();
    void startsOfADay();
    void busyDayCountsEveryStart_data();
    void busyDayCountsEveryStart();
    void countEndsWhereItsStartsRunOut_data();
    void countEndsWhereItsStartsRunOut();
    void ruleThatNeverMatchesCostsADayAStep_data();
    void ruleThatNeverMatchesCostsADayAStep();
};

void tst_IcsRuleWalk::walksAsLibicalDoes_data()
{
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<QByteArray>("dtstart");
    // The last start is 99 * 7 = 693 seconds on, at 12:11:34 the same day, so the walks begun on
    // later days must list nothing.
    QTest::addRow("every 7 seconds, 100 times")
        << QByteArray("FREQ=SECONDLY;INTERVAL=7;COUNT=100") << QByteArray("20260310T120001");
    // The interval runs on over midnight: 23:50 is followed by 00:03. UNTIL falls between two
    // starts, so the last is 03:08 on 12 March, 3,068 minutes in.
    QTest::addRow("every 13 minutes until a minute")
        << QByteArray("FREQ=MINUTELY;INTERVAL=13;UNTIL=20260312T031300") << QByteArray("20260310T000000");
    // 24 is no multiple of 5, so the hours shift from day to day: after 21:10:10 on 28 February
    // comes 02:10:10 on 1 March.
    QTest::addRow("every five hours across a month's end")
        << QByteArray("FREQ=HOURLY;INTERVAL=5") << QByteArray("20260228T011010");
    QTest::addRow("hourly at some minutes")
        << QByteArray("FREQ=HOURLY;BYMINUTE=0,20,40") << QByteArray("20260310T090000");
    QTest::addRow("every other day at two hours")
        << QByteArray("FREQ=DAILY;INTERVAL=2;BYHOUR=9,17") << QByteArray("20260105T090000");
    // The walk begun 40 days on starts on 15 February 2025, in a week the rule skips. It must take
    // its weeks from the series' start to find Monday 17 February next.
    QTest::addRow("every other week on two days")
        << QByteArray("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH") << QByteArray("20250106T090000");
    // WKST decides which Sunday belongs to the first Tuesday's week. Weeks from Sunday give 5, 17
    // and 19 August; weeks from Monday would give 5, 10 and 19 August.
    QTest::addRow("every other week, Sunday first")
        << QByteArray("FREQ=WEEKLY;INTERVAL=2;COUNT=8;BYDAY=TU,SU;WKST=SU") << QByteArray("19970805T090000");
    // Months without a 31st are skipped, not shortened: 31 January is followed by 31 March.
    QTest::addRow("monthly on the 31st")
        << QByteArray("FREQ=MONTHLY;BYMONTHDAY=31") << QByteArray("20250131T100000");
    QTest::addRow("second Tuesday every other month")
        << QByteArray("FREQ=MONTHLY;INTERVAL=2;BYDAY=2TU") << QByteArray("20240213T100000");
    QTest::addRow("last weekday of the month")
        << QByteArray("FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1") << QByteArray("20240131T170000");
    // The position counts the month's matching days in date order, not by weekday. September 1997
    // has the 2nd, 3rd and 4th, so the 4th; October has the 1st, 2nd and 7th, so the 7th.
    QTest::addRow("third of three weekdays, 30 times")
        << QByteArray("FREQ=MONTHLY;COUNT=30;BYDAY=TU,WE,TH;BYSETPOS=3") << QByteArray("19970904T090000");
    // The series' own start, 2 September 1997, does not match the rule. The first start is 13
    // February 1998.
    QTest::addRow("Friday the 13th") << QByteArray("FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13")
                                     << QByteArray("19970902T090000");
    QTest::addRow("US election day")
        << QByteArray("FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8")
        << QByteArray("19961105T090000");
    QTest::addRow("the 20th Monday of the year")
        << QByteArray("FREQ=YEARLY;BYDAY=20MO") << QByteArray("19970519T090000");
    // Not the same day as the row above: in 1997 the 20th Monday is 19 May, but the Monday of week
    // 20 is 12 May, as week 1 begins on 30 December 1996.
    QTest::addRow("Monday of week 20")
        << QByteArray("FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO") << QByteArray("19970512T090000");
    QTest::addRow("every Thursday of three months")
        << QByteArray("FREQ=YEARLY;BYDAY=TH;BYMONTH=6,7,8") << QByteArray("19970605T090000");
    // Three starts each in 1997, 2000 and 2003 make nine, so the tenth and last is 1 January 2006.
    // Day 100 is 10 April in 1997 but 9 April in the leap year 2000.
    QTest::addRow("days of the year, every third year")
        << QByteArray("FREQ=YEARLY;COUNT=10;INTERVAL=3;BYYEARDAY=1,100,200") << QByteArray("19970101T090000");
    QTest::addRow("29 February") << QByteArray("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29")
                                 << QByteArray("20240229T120000");
    QTest::addRow("daily, 400 times") << QByteArray("FREQ=DAILY;COUNT=400") << QByteArray("20260101T080000");
}

// Any walk, begun at the series' start or later, lists exactly the starts libical's iterator gives.
void tst_IcsRuleWalk::walksAsLibicalDoes()
{
    QFETCH(QByteArray, rule);
    QFETCH(QByteArray, dtstart);
    const QDateTime start = wallTime(dtstart);
    // Thirteen years, for the sake of the four-yearly rows: 29 February gives 2024, 2028, 2032 and
    // 2036, just enough for the check below. Twelve would stop at the 2036 start itself, which is
    // excluded.
    const qint64 stop = wallOf(start.addYears(13));
    const QList<qint64> theirs = walkLibical(rule, dtstart, stop);
    // Keeps two empty or nearly empty lists from passing as agreement.
    QVERIFY(theirs.size() > 3);
    const IcsRule walked = ruleOf(rule, dtstart);
    IcsSteps steps(8'000'000);
    QCOMPARE(walkOurs(walked, walked.startDay, stop, steps), theirs);
    // Walks begun inside the series must keep its interval and its end without having listed the
    // starts before them. What they should give is libical's full list less the days before
    // `from`.
    for (const QDateTime &from : {start.addDays(1), start.addDays(40), start.addYears(3).addDays(17)}) {
        QList<qint64> later;
        for (const qint64 wall : theirs)
            if (wall >= from.date().toJulianDay() * 86400) later.append(wall);
        IcsSteps more(8'000'000);
        QCOMPARE(walkOurs(walked, from.date().toJulianDay(), stop, more), later);
    }
}

void tst_IcsRuleWalk::startsOfADay_data()
{
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<QByteArray>("dtstart");
    QTest::addColumn<QStringList>("starts"); // on 10 March 2026
    // Puts 10 March 2026 before each time; the date must stay the one startsOfADay walks.
    const auto times = [](std::initializer_list<const char *> list) {
        QStringList out;
        for (const char *t : list)
            out.append(QStringLiteral("2026-03-10T") + QLatin1String(t));
        return out;
    };
    QTest::addRow("every 30 minutes, 7 times")
        << QByteArray("FREQ=MINUTELY;INTERVAL=30;COUNT=7") << QByteArray("20260310T090000")
        << times({"09:00:00", "09:30:00", "10:00:00", "10:30:00", "11:00:00", "11:30:00", "12:00:00"});
    QTest::addRow("every 45 minutes, 4 times")
        << QByteArray("FREQ=MINUTELY;INTERVAL=45;COUNT=4") << QByteArray("20260310T090000")
        << times({"09:00:00", "09:45:00", "10:30:00", "11:15:00"});
    QTest::addRow("every 15 minutes of two hours")
        << QByteArray("FREQ=MINUTELY;INTERVAL=15;BYHOUR=9,10") << QByteArray("20260309T090000")
        << times({"09:00:00", "09:15:00", "09:30:00", "09:45:00", "10:00:00", "10:15:00", "10:30:00",
                  "10:45:00"});
    QTest::addRow("three hours at two minutes")
        << QByteArray("FREQ=DAILY;BYHOUR=9,12,15;BYMINUTE=0,30") << QByteArray("20260309T090000")
        << times({"09:00:00", "09:30:00", "12:00:00", "12:30:00", "15:00:00", "15:30:00"});
    QTest::addRow("an hour's quarters")
        << QByteArray("FREQ=DAILY;BYHOUR=10;BYMINUTE=0,15,30,45") << QByteArray("20260309T100000")
        << times({"10:00:00", "10:15:00", "10:30:00", "10:45:00"});
    QTest::addRow("every 90 minutes")
        << QByteArray("FREQ=MINUTELY;INTERVAL=90") << QByteArray("20260310T000000")
        << times({"00:00:00", "01:30:00", "03:00:00", "04:30:00", "06:00:00", "07:30:00", "09:00:00",
                  "10:30:00", "12:00:00", "13:30:00", "15:00:00", "16:30:00", "18:00:00", "19:30:00",
                  "21:00:00", "22:30:00"});
    // The seconds come from the series' start, so each hour's start falls five seconds past it,
    // and BYHOUR then drops the other hours.
    QTest::addRow("every 3,600 seconds from a day before")
        << QByteArray("FREQ=SECONDLY;INTERVAL=3600;BYHOUR=8,9,10") << QByteArray("20260309T080005")
        << times({"08:00:05", "09:00:05", "10:00:05"});
    // 1,440 minutes are exactly one day, so the time of day never moves and nine days on there is
    // a single start at 07:30.
    QTest::addRow("every 1,440 minutes")
        << QByteArray("FREQ=MINUTELY;INTERVAL=1440") << QByteArray("20260301T073000") << times({"07:30:00"});
    // BYSETPOS picks within each hour for an hourly rule: the second of 0, 20 and 40 is 20, once
    // for nine and once for ten. Picked over the whole day, it would leave 09:20 alone.
    QTest::addRow("the second of each hour's three")
        << QByteArray("FREQ=HOURLY;BYMINUTE=0,20,40;BYSETPOS=2;BYHOUR=9,10") << QByteArray("20260309T090000")
        << times({"09:20:00", "10:20:00"});
    QTest::addRow("never on 30 February") << QByteArray("FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30")
                                          << QByteArray("20260101T000000") << QStringList();
}

// The starts of one day, whatever the rule's FREQ, as RFC 5545 reads it.
void tst_IcsRuleWalk::startsOfADay()
{
    QFETCH(QByteArray, rule);
    QFETCH(QByteArray, dtstart);
    QFETCH(QStringList, starts);
    const IcsRule walked = ruleOf(rule, dtstart);
    const qint64 day = QDate(2026, 3, 10).toJulianDay();
    IcsSteps steps(8'000'000);
    QStringList got;
    for (const qint64 wall : walkOurs(walked, day, (day + 1) * 86400, steps))
        got.append(wallText(wall));
    QCOMPARE(got, starts);
}

void tst_IcsRuleWalk::busyDayCountsEveryStart_data()
{
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<QByteArray>("dtstart");
    QTest::addColumn<qint64>("count");      // starts on 10 March 2026
    QTest::addColumn<QString>("firstKept"); // the first listed
    QTest::addRow("every second") << QByteArray("FREQ=SECONDLY") << QByteArray("20260309T000007")
                                  << qint64(86400) << QStringLiteral("2026-03-10T00:00:00");
    // 86,400 leaves 6 when divided by 7, so the phase moves overnight: from 00:00:01 on the 9th,
    // the first start on the 10th is 00:00:02. From there to 23:59:59 fit 12,343 starts.
    QTest::addRow("every 7 seconds") << QByteArray("FREQ=SECONDLY;INTERVAL=7")
                                     << QByteArray("20260309T000001") << qint64(12343)
                                     << QStringLiteral("2026-03-10T00:00:02");
    QTest::addRow("every minute, a billion times")
        << QByteArray("FREQ=MINUTELY;COUNT=1000000000") << QByteArray("20250309T120000") << qint64(1440)
        << QStringLiteral("2026-03-10T00:00:00");
    // 24 hours of 60 minutes at seconds 0 and 30 make 2,880 starts, on a Tuesday as BYDAY asks.
    QTest::addRow("every second of the day spelled out, weekly")
        << QByteArray(
               "FREQ=WEEKLY;BYDAY=TU;BYHOUR=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23;"
               "BYMINUTE=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,"
               "31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,58,59;"
               "BYSECOND=0,30")
        << QByteArray("20260303T000000") << qint64(2880) << QStringLiteral("2026-03-10T00:00:00");
    // Day 366 and day -366 are the last and first day of a leap year. 2026 has 365 days, so
    // neither exists in it.
    QTest::addRow("every second of a leap year's last day")
        << QByteArray("FREQ=SECONDLY;BYYEARDAY=366,-366") << QByteArray("20240101T000000") << qint64(0)
        << QString();
}

// A day busier than a list counts each start and lists the first of each hour.
void tst_IcsRuleWalk::busyDayCountsEveryStart()
{
    QFETCH(QByteArray, rule);
    QFETCH(QByteArray, dtstart);
    QFETCH(qint64, count);
    QFETCH(QString, firstKept);
    const IcsRule walked = ruleOf(rule, dtstart);
    const qint64 day = QDate(2026, 3, 10).toJulianDay();
    IcsRuleWalk walk(walked, day);
    IcsSteps steps(8'000'000);
    const std::optional<IcsRuleWalk::Day> d = walk.next(steps);
    if (count == 0) {
        // The walk has no last day here, so it may go on to a later match, such as 1 January 2028
        // for the leap-year row. It just must not give 10 March.
        QVERIFY(!d || d->day > day);
        return;
    }
    QVERIFY(d);
    QCOMPARE(d->day, day);
    QCOMPARE(d->count, count);
    // The rows with starts have some in every hour, so the list holds 24 entries while `count`
    // holds them all, 86,400 for every second. The loop below checks that entry i lies in hour i.
    QCOMPARE(qsizetype(d->secs.size()), 24);
    QCOMPARE(wallText(day * 86400 + d->secs.front()), firstKept);
    for (size_t i = 0; i < d->secs.size(); ++i)
        QCOMPARE(d->secs[i] / 3600, int(i));
    QVERIFY(walk.startsAt(day, d->secs.back()));
}

void tst_IcsRuleWalk::countEndsWhereItsStartsRunOut_data()
{
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<QByteArray>("dtstart");
    QTest::addColumn<QString>("last");
    QTest::addColumn<bool>("cut");
    // The last start is 999,999,999 seconds after the first: 11,574 days and 6,399 seconds, which
    // is 01:46:39.
    QTest::addRow("a billion seconds")
        << QByteArray("FREQ=SECONDLY;COUNT=1000000000") << QByteArray("20250310T000000")
        << QStringLiteral("2056-11-16T01:46:39") << false;
    QTest::addRow("weekly, 104 times") << QByteArray("FREQ=WEEKLY;COUNT=104") << QByteArray("20260105T090000")
                                       << QStringLiteral("2027-12-27T09:00:00") << false;
    // 4 * 4 * 60 = 960 starts a day. Two billion fill 2,083,333 days and leave 320: five full
    // minutes of 60, then the 20th second of the sixth, 06:15:19.
    QTest::addRow("each second of each day since 1990, two billion times")
        << QByteArray(
               "FREQ=DAILY;COUNT=2000000000;BYHOUR=0,6,12,18;BYMINUTE=0,15,30,45;BYSECOND=0,1,2,3,4,5,6,7,8,"
               "9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,37,38,39,"
               "40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,58,59")
        << QByteArray("19900101T000000") << QStringLiteral("7693-12-21T06:15:19") << false;
    // A rule that never matches walks every day to the calendar's end: past its steps it ends there.
    QTest::addRow("never, ten times") << QByteArray("FREQ=DAILY;COUNT=10;BYMONTH=2;BYMONTHDAY=30")
                                      << QByteArray("20260101T000000") << QString() << false;
    // Two minutes of each half hour, a second at a time: the walk to two billion runs out of steps
    // centuries on, and the rule ends there (on whatever day).
    QTest::addRow("every second of two minutes an hour, two billion times")
        << QByteArray("FREQ=SECONDLY;COUNT=2000000000;BYMINUTE=0,30") << QByteArray("20260101T000000")
        << QStringLiteral("*") << true;
    // Each start is a day and a minute after the last, so a billion of them span over a billion
    // days. The COUNT is never reached and no end is set.
    QTest::addRow("every 1,441 minutes, a billion times: past the calendar's end")
        << QByteArray("FREQ=MINUTELY;INTERVAL=1441;COUNT=1000000000") << QByteArray("20260101T000000")
        << QString() << false;
}

// A COUNT ends at its last start, found by walking from the series' start; a walk out of steps ends
// the rule where it stopped.
void tst_IcsRuleWalk::countEndsWhereItsStartsRunOut()
{
    QFETCH(QByteArray, rule);
    QFETCH(QByteArray, dtstart);
    QFETCH(QString, last);
    QFETCH(bool, cut);
    bool wasCut = false;
    const IcsRule walked = ruleOf(rule, dtstart, &wasCut);
    QCOMPARE(wasCut, cut);
    // An empty `last` stands for a rule left without an end, and "*" below for one cut short,
    // where the test asks just that the end lies before the year 9999.
    if (last.isEmpty()) {
        QVERIFY(!walked.untilWall);
        return;
    }
    QVERIFY(walked.untilWall);
    if (last == QLatin1String("*")) {
        QVERIFY(*walked.untilWall < QDate(9999, 1, 1).toJulianDay() * 86400);
        return;
    }
    QCOMPARE(wallText(*walked.untilWall), last);
    const qint64 lastDay = *walked.untilWall / 86400;
    // The settled end must itself be a start, and the walk begun the day after must find nothing.
    // A fresh walk answers startsAt here without a call to next first.
    QVERIFY(IcsRuleWalk(walked, lastDay).startsAt(lastDay, int(*walked.untilWall % 86400)));
    IcsRuleWalk after(walked, lastDay + 1);
    IcsSteps steps(8'000'000);
    QVERIFY(!after.next(steps));
}

void tst_IcsRuleWalk::ruleThatNeverMatchesCostsADayAStep_data()
{
    QTest::addColumn<QByteArray>("rule");
    QTest::addRow("30 February, each second") << QByteArray("FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30");
    QTest::addRow("30 February, each minute") << QByteArray("FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30");
    QTest::addRow("30 February, each hour") << QByteArray("FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30");
    QTest::addRow("30 February, each day") << QByteArray("FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30");
    QTest::addRow("30 February, each month") << QByteArray("FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=30");
    // UNTIL is needed: without it -366 would match 1 January 2028, inside the ten years walked.
    QTest::addRow("leap days of 2026, each second")
        << QByteArray("FREQ=SECONDLY;BYYEARDAY=366,-366;UNTIL=20270101T000000");
}

// Libical's own iterator spins inside one call for seconds on such a rule; the walk takes a step for
// each day it looks at and gives up nothing that exists.
void tst_IcsRuleWalk::ruleThatNeverMatchesCostsADayAStep()
{
    QFETCH(QByteArray, rule);
    const IcsRule walked = ruleOf(rule, "20260101T000000");
    IcsSteps steps(8'000'000);
    const qint64 tenYears = QDate(2036, 1, 1).toJulianDay() * 86400;
    QVERIFY(walkOurs(walked, walked.startDay, tenYears, steps).isEmpty());
    // A walk out of steps would give an empty list as well, so the check above proves nothing
    // unless the budget lasted.
    QVERIFY(!steps.spent());
    // 2026 to 2036 is 3,652 days, so the bound leaves about three steps a day. A walk going second
    // by second would need over 315 million.
    QVERIFY2(steps.taken() < 12000, qPrintable(QString::number(steps.taken())));
}

QTEST_GUILESS_MAIN(tst_IcsRuleWalk)
#include "tst_IcsRuleWalk.moc"
