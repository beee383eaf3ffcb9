/*
 * Checks the rules for moving an event: which scope a text names, who may not move it, the
 * half-hour marks of a day, and the new start and end. The calls take their zone as an argument
 * and return values, so the cases share nothing but the fixed New York zone and need no order.
 * Data functions feed rows to the test of the same name. The clock changes of 2026, on 8 March and
 * 1 November, are where day lengths and wall clocks stop agreeing, so several rows sit there.
 */
#include "calendar/rules/Reschedule.h"

#include <QSet>
#include <QTest>

using namespace tessel::calendar;

namespace {
// Passed explicitly to the calls that need a zone, so the expected marks and instants do not
// depend on the zone of the computer running the tests.
const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
// Reads hour, minute and second as a New York wall clock. Within a clock change that reading is
// ambiguous or missing, so the rows for those hours state their instants in UTC instead.
QDateTime ny(const QDate &day, int hour, int minute, int second = 0)
{
    return QDateTime(day, QTime(hour, minute, second), newYork);
}
} // namespace

class tst_Reschedule : public QObject
{
    Q_OBJECT
private slots:
    void scopeFromText_data();
    void scopeFromText();
    void blocked_data();
    void blocked();
    void slotsOfADay_data();
    void slotsOfADay();
    void combineDropsSeconds();
    void wallClocksOfClockChanges_data();
    void wallClocksOfClockChanges();
    void planTimedKeepsLengthToTheSecond();
    void planAllDayKeepsDayCount_data();
    void planAllDayKeepsDayCount();
};

void tst_Reschedule::scopeFromText_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("scope"); // -1: none
    QTest::addRow("thisEvent") << QStringLiteral("thisEvent") << int(Reschedule::Scope::thisEvent);
    QTest::addRow("futureEvents") << QStringLiteral("futureEvents") << int(Reschedule::Scope::futureEvents);
    // Matching is exact: one capital letter more or less yields no scope, not a near match.
    QTest::addRow("FutureEvents in another case") << QStringLiteral("FutureEvents") << -1;
    QTest::addRow("futureevents") << QStringLiteral("futureevents") << -1;
    QTest::addRow("empty") << QString() << -1;
}

void tst_Reschedule::scopeFromText()
{
    QFETCH(QString, raw);
    QFETCH(int, scope);
    const auto parsed = Reschedule::scopeFromText(raw);
    QCOMPARE(parsed ? int(*parsed) : -1, scope);
    // Text and parser must be inverse to each other: a scope that was read has to be written back
    // as the same word.
    if (parsed) QCOMPARE(Reschedule::text(*parsed), raw);
}

void tst_Reschedule::blocked_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("invited");
    QTest::addColumn<QString>("text");
    const QString readOnly = QStringLiteral("This calendar is read-only, so the event cannot be moved.");
    const QString organizer = QStringLiteral(
        "Only the organizer can move this event. Answer it instead, or propose a time in its calendar.");
    // With both flags set one reason has to win; the read-only text does, since being the
    // organizer would not help there.
    QTest::addRow("both flags: the read-only text") << true << true << readOnly;
    QTest::addRow("read-only") << true << false << readOnly;
    QTest::addRow("invited, not the organizer") << false << true << organizer;
    QTest::addRow("allowed") << false << false << QString();
}

void tst_Reschedule::blocked()
{
    QFETCH(bool, readOnly);
    QFETCH(bool, invited);
    QFETCH(QString, text);
    const auto result = Reschedule::blocked(readOnly, invited);
    // Compared apart from the text: an optional holding an empty string would pass the next line,
    // although it means blocked without a reason.
    QCOMPARE(result.has_value(), !text.isEmpty());
    QCOMPARE(result.value_or(QString()), text);
}

void tst_Reschedule::slotsOfADay_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("count");
    // Two marks an hour give 48. On 8 March the day has 23 hours, so 46. On 1 November it has 25
    // hours, yet the repeated 1:00 and 1:30 are listed once each, so 48 and not 50.
    QTest::addRow("ordinary day") << QDate(2026, 3, 2) << 48;
    QTest::addRow("spring forward skips 2:00 and 2:30") << QDate(2026, 3, 8) << 46;
    QTest::addRow("fall back keeps one of each mark") << QDate(2026, 11, 1) << 48;
}

void tst_Reschedule::slotsOfADay()
{
    QFETCH(QDate, day);
    QFETCH(int, count);
    const QList<QDateTime> marks = Reschedule::slotsOn(day, newYork);
    QCOMPARE(marks.size(), count);
    QCOMPARE(marks.first(), day.startOfDay(newYork));
    QCOMPARE(marks.last(), ny(day, 23, 30));
    // Holds instants, not wall clocks, so two marks that resolve to the same moment across a clock
    // change are caught.
    QSet<qint64> seen;
    for (const QDateTime &mark : marks) {
        QCOMPARE(mark.toTimeZone(newYork).date(), day);
        QVERIFY2(!seen.contains(mark.toSecsSinceEpoch()), qPrintable(mark.toString(Qt::ISODate)));
        seen.insert(mark.toSecsSinceEpoch());
        const QTime time = mark.toTimeZone(newYork).time();
        QVERIFY(time.minute() == 0 || time.minute() == 30);
        QCOMPARE(time.second(), 0);
    }
    for (qsizetype i = 1; i < marks.size(); ++i)
        QVERIFY(marks.at(i - 1) < marks.at(i));
}

void tst_Reschedule::combineDropsSeconds()
{
    // The date comes from one argument and the hour and minute from the other. January is on -5
    // and 12 March on -4, so 14:45 must be carried as a wall clock and not as an offset from UTC.
    const QDate day(2026, 3, 12);
    const QDateTime timeOf = ny(QDate(2026, 1, 1), 14, 45, 59);
    QCOMPARE(Reschedule::combine(day, timeOf, newYork), ny(day, 14, 45, 0));
}

void tst_Reschedule::wallClocksOfClockChanges_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QDateTime>("instant");
    // Expected instants are written in UTC so that they do not pass through the New York lookup
    // under test: 14:30 on 12 March at -4 is 18:30.
    const auto utc = [](int month, int day, int hour, int minute) {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute), QTimeZone::utc());
    };
    QTest::addRow("an ordinary day") << QDate(2026, 3, 12) << QTime(14, 30) << utc(3, 12, 18, 30);
    // New York shows 01:00-02:00 twice on 1 November 2026: the first pass is still on -4.
    QTest::addRow("the hour the clocks show twice: its first pass")
        << QDate(2026, 11, 1) << QTime(1, 30) << utc(11, 1, 5, 30);
    // 2:30 does not exist that day. Read with -5, the offset before the change, it is 7:30 UTC,
    // which New York's clocks show as 3:30.
    QTest::addRow("the hour the clocks skip: the offset before it")
        << QDate(2026, 3, 8) << QTime(2, 30) << utc(3, 8, 7, 30);
}

// A wall clock combined with a day, and the day's marks, name the instant a calendar file means by it.
void tst_Reschedule::wallClocksOfClockChanges()
{
    QFETCH(QDate, day);
    QFETCH(QTime, time);
    QFETCH(QDateTime, instant);
    // 1 January has no clock change, so the hour and minute are unambiguous there; the 40 seconds
    // must be gone from the result.
    const QDateTime timeOf = ny(QDate(2026, 1, 1), time.hour(), time.minute(), 40);
    QCOMPARE(Reschedule::combine(day, timeOf, newYork), instant);
    QVERIFY(Reschedule::slotsOn(day, newYork).contains(instant));
}

void tst_Reschedule::planTimedKeepsLengthToTheSecond()
{
    const QDate monday(2026, 3, 2);
    // A timed event keeps its 90 minutes, and the target's seconds survive, unlike in combine:
    // 16:10:07 plus 1:30 is 17:40:07.
    const auto [start, end] = Reschedule::plan(ny(monday, 9, 0), ny(monday, 10, 30), false,
                                               ny(monday.addDays(2), 16, 10, 7), newYork);
    QCOMPARE(start, ny(monday.addDays(2), 16, 10, 7));
    QCOMPARE(end, ny(monday.addDays(2), 17, 40, 7));
}

void tst_Reschedule::planAllDayKeepsDayCount_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QDateTime>("target");
    QTest::addColumn<QDateTime>("newStart");
    QTest::addColumn<QDateTime>("newEnd");
    const QDate monday(2026, 3, 2);
    // The end is exclusive: Monday 0:00 to Thursday 0:00 is three days. Dropped on Friday at
    // 15:00, the event starts at Friday 0:00 and ends at the following Monday 0:00.
    QTest::addRow("Monday to Wednesday onto Friday afternoon")
        << ny(monday, 0, 0) << ny(monday.addDays(3), 0, 0) << ny(monday.addDays(4), 15, 0)
        << ny(monday.addDays(4), 0, 0) << ny(monday.addDays(7), 0, 0);
    QTest::addRow("end equal to start counts one day")
        << ny(monday, 0, 0) << ny(monday, 0, 0) << ny(monday.addDays(1), 8, 0) << ny(monday.addDays(1), 0, 0)
        << ny(monday.addDays(2), 0, 0);
    // Two days from 7 March cover the 23-hour 8 March. Adding 48 hours would end at 1:00 on 9
    // March; counting days ends at its midnight.
    QTest::addRow("across spring forward the days stay whole")
        << ny(monday, 0, 0) << ny(monday.addDays(2), 0, 0) << ny(QDate(2026, 3, 7), 12, 0)
        << ny(QDate(2026, 3, 7), 0, 0) << ny(QDate(2026, 3, 9), 0, 0);
}

void tst_Reschedule::planAllDayKeepsDayCount()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QDateTime, target);
    QFETCH(QDateTime, newStart);
    QFETCH(QDateTime, newEnd);
    const auto [s, e] = Reschedule::plan(start, end, true, target, newYork);
    QCOMPARE(s, newStart);
    QCOMPARE(e, newEnd);
}

QTEST_GUILESS_MAIN(tst_Reschedule)
#include "tst_Reschedule.moc"
