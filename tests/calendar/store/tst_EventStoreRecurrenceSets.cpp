#include "calendar/store/EventStore.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QDir>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::VdirFixture;

namespace {
QDateTime setsUtc(int y, int m, int d, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hour, minute), QTimeZone::utc());
}

// Local midnight of a day, as an all-day instance starts (the tests run in Berlin).
QDateTime setsDay(int y, int m, int d)
{
    return QDate(y, m, d).startOfDay();
}

QByteArray setsFile(const QByteArray &lines)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\nBEGIN:VEVENT\r\nUID:set@t\r\n"
           "DTSTAMP:20260101T000000Z\r\nSUMMARY:Set\r\n" +
           lines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The series' instances in [from, to), by start.
QList<EventRecord> setsOf(const EventStore &store, const QDateTime &from, const QDateTime &to)
{
    QList<EventRecord> out;
    for (const EventRecord &r : store.events(from, to))
        if (r.title.startsWith(QLatin1String("Set"))) out.append(r);
    std::stable_sort(out.begin(), out.end(),
                     [](const EventRecord &a, const EventRecord &b) { return a.start < b.start; });
    return out;
}

QList<QDateTime> setsStarts(const QList<EventRecord> &records)
{
    QList<QDateTime> out;
    for (const EventRecord &r : records)
        out.append(r.start.toUTC());
    return out;
}

QStringList setsFileNames(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.ics")}, QDir::Files);
}
} // namespace

// The instances of a series as RFC 5545 and RFC 7529 make its recurrence set, read through the store
// from files: dates listed before the series' start, a SKIP past a day its month lacks, rules on
// other calendar scales, and what "this and following" writes and removes over them.
class tst_EventStoreRecurrenceSets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void recurrenceSet_data();
    void recurrenceSet();
    void futureSpans_data();
    void futureSpans();
    void futureSpansOfARuleCutShort();

private:
    std::unique_ptr<test::TempHome> m_home;
    QString m_work;
};

void tst_EventStoreRecurrenceSets::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void tst_EventStoreRecurrenceSets::init()
{
    m_home = std::make_unique<test::TempHome>();
    m_work = EventStore::mainRoot() + QStringLiteral("/ann.lee@example.com/work/");
    QVERIFY(VdirFixture::install(EventStore::mainRoot()));
}

void tst_EventStoreRecurrenceSets::cleanup()
{
    m_home.reset();
}

void tst_EventStoreRecurrenceSets::recurrenceSet_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<int>("count");
    QTest::addColumn<QDateTime>("first");
    QTest::addColumn<QDateTime>("last");

    const QDateTime y2026 = setsUtc(2026, 1, 1);
    const QDateTime y2027 = setsUtc(2027, 1, 1);
    // Every RDATE is in the set, those before DTSTART too.
    const QByteArray fortnightly = "DTSTART;TZID=Europe/Berlin:20260302T100000\r\nDURATION:PT1H\r\n"
                                   "RRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=9\r\n"
                                   "RDATE;TZID=Europe/Berlin:20260216T100000,20260223T100000\r\n";
    QTest::addRow("fortnightly with two dates before its start")
        << fortnightly << y2026 << y2027 << 11 << setsUtc(2026, 2, 16, 9) << setsUtc(2026, 6, 22, 8);
    QTest::addRow("a window that holds only the dates before the start")
        << fortnightly << setsUtc(2026, 2, 10) << setsUtc(2026, 3, 1) << 2 << setsUtc(2026, 2, 16, 9)
        << setsUtc(2026, 2, 23, 9);
    QTest::addRow("a list of dates, one before the start")
        << QByteArray("DTSTART:20260310T090000Z\r\nDURATION:PT30M\r\n"
                      "RDATE:20260301T090000Z,20260320T090000Z,20260330T090000Z\r\n")
        << y2026 << y2027 << 4 << setsUtc(2026, 3, 1, 9) << setsUtc(2026, 3, 30, 9);
    QTest::addRow("an all-day monthly series with a date before it")
        << QByteArray(
               "DTSTART;VALUE=DATE:20260310\r\nRRULE:FREQ=MONTHLY;COUNT=3\r\nRDATE;VALUE=DATE:20260201\r\n")
        << y2026 << y2027 << 4 << setsDay(2026, 2, 1) << setsDay(2026, 5, 10);
    QTest::addRow("a UTC date before a zoned start")
        << QByteArray("DTSTART;TZID=Europe/Berlin:20260310T100000\r\nRRULE:FREQ=DAILY;COUNT=2\r\n"
                      "RDATE:20260305T120000Z\r\n")
        << y2026 << y2027 << 3 << setsUtc(2026, 3, 5, 12) << setsUtc(2026, 3, 11, 9);

    // SKIP moves a day its month lacks: back to the month's last day, or on to the next day.
    QTest::addRow("month ends, SKIP=BACKWARD")
        << QByteArray("DTSTART;VALUE=DATE:20260131\r\nRRULE:RSCALE=GREGORIAN;FREQ=MONTHLY;SKIP=BACKWARD;"
                      "COUNT=12\r\n")
        << y2026 << setsUtc(2028, 1, 1) << 12 << setsDay(2026, 1, 31) << setsDay(2026, 12, 31);
    QTest::addRow("month ends, left out without SKIP")
        << QByteArray("DTSTART;VALUE=DATE:20260131\r\nRRULE:RSCALE=GREGORIAN;FREQ=MONTHLY;COUNT=12\r\n")
        << y2026 << setsUtc(2028, 1, 1) << 12 << setsDay(2026, 1, 31) << setsDay(2027, 8, 31);
    QTest::addRow("29 February, SKIP=FORWARD")
        << QByteArray("DTSTART;VALUE=DATE:20240229\r\nRRULE:RSCALE=GREGORIAN;FREQ=YEARLY;SKIP=FORWARD\r\n")
        << setsUtc(2024, 1, 1) << setsUtc(2029, 1, 1) << 5 << setsDay(2024, 2, 29) << setsDay(2028, 2, 29);
    QTest::addRow("29 February, leap years alone without SKIP")
        << QByteArray("DTSTART;VALUE=DATE:20240229\r\nRRULE:FREQ=YEARLY\r\n") << setsUtc(2024, 1, 1)
        << setsUtc(2029, 1, 1) << 2 << setsDay(2024, 2, 29) << setsDay(2028, 2, 29);

    // Weeks of the year that name no day take the start's weekday (ISO weeks: 31 December 2013 is in
    // the first week of 2014; 2015 has a 53rd).
    QTest::addRow("weeks of the year on the start's weekday")
        << QByteArray("DTSTART:20130108T100000Z\r\nRRULE:FREQ=YEARLY;BYWEEKNO=1,2;UNTIL=20170101T000000Z\r\n")
        << setsUtc(2013, 1, 1) << setsUtc(2018, 1, 1) << 7 << setsUtc(2013, 1, 8, 10)
        << setsUtc(2016, 1, 12, 10);
    // A rule libical refuses schedules the start alone.
    const auto refused = [&](const char *name, const QByteArray &rule) {
        QTest::addRow("%s", name) << "DTSTART:20260105T100000Z\r\nRRULE:" + rule + "\r\n"
                                  << y2026 << y2027 << 1 << setsUtc(2026, 1, 5, 10)
                                  << setsUtc(2026, 1, 5, 10);
    };
    refused("a daily rule with days of the year", "FREQ=DAILY;BYYEARDAY=100");
    refused("a weekly rule with days of the month", "FREQ=WEEKLY;BYMONTHDAY=3");
    refused("a thirteenth month", "FREQ=MONTHLY;BYMONTH=13");
    refused("no interval", "FREQ=DAILY;INTERVAL=0");

    // Another calendar scale: days and weeks are everyone's; its months and days are its own.
    QTest::addRow("Hebrew weekly, ten times")
        << QByteArray("DTSTART:20260105T100000Z\r\nRRULE:RSCALE=HEBREW;FREQ=WEEKLY;COUNT=10\r\n") << y2026
        << y2027 << 10 << setsUtc(2026, 1, 5, 10) << setsUtc(2026, 3, 9, 10);
    QTest::addRow("Hebrew daily, five times")
        << QByteArray("DTSTART:20260105T100000Z\r\nRRULE:RSCALE=HEBREW;FREQ=DAILY;COUNT=5\r\n") << y2026
        << y2027 << 5 << setsUtc(2026, 1, 5, 10) << setsUtc(2026, 1, 9, 10);
    QTest::addRow("Hebrew daily on each month's first day")
        << QByteArray("DTSTART:20260105T100000Z\r\nRRULE:RSCALE=HEBREW;FREQ=DAILY;BYMONTHDAY=1\r\n") << y2026
        << y2027 << 13 << setsUtc(2026, 1, 5, 10) << setsUtc(2026, 12, 11, 10);
    QTest::addRow("Hebrew weekly in Tishrei")
        << QByteArray("DTSTART:20260105T100000Z\r\nRRULE:RSCALE=HEBREW;FREQ=WEEKLY;BYMONTH=1\r\n") << y2026
        << y2027 << 5 << setsUtc(2026, 1, 5, 10) << setsUtc(2026, 10, 5, 10);
    QTest::addRow("Hebrew six-hourly on each month's first day")
        << QByteArray(
               "DTSTART:20260105T100000Z\r\nRRULE:RSCALE=HEBREW;FREQ=HOURLY;INTERVAL=6;BYMONTHDAY=1\r\n")
        << y2026 << setsUtc(2026, 5, 1) << 17 << setsUtc(2026, 1, 5, 10) << setsUtc(2026, 4, 18, 22);
    QTest::addRow("the Chinese new year")
        << QByteArray("DTSTART;VALUE=DATE:20260217\r\nRRULE:RSCALE=CHINESE;FREQ=YEARLY;COUNT=4\r\n") << y2026
        << setsUtc(2031, 1, 1) << 4 << setsDay(2026, 2, 17) << setsDay(2029, 2, 13);
}

void tst_EventStoreRecurrenceSets::recurrenceSet()
{
    QFETCH(QByteArray, lines);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(int, count);
    QFETCH(QDateTime, first);
    QFETCH(QDateTime, last);
    QVERIFY(VdirFixture::write(m_work + QStringLiteral("set.ics"), setsFile(lines)));
    EventStore store;
    const QList<QDateTime> starts = setsStarts(setsOf(store, from, to));
    QCOMPARE(starts.size(), count);
    QCOMPARE(starts.first(), first.toUTC());
    QCOMPARE(starts.last(), last.toUTC());
    // Each instance once.
    QCOMPARE(QSet<QDateTime>(starts.cbegin(), starts.cend()).size(), count);
    // A window of one instance alone finds it, however far from the series' start.
    for (const QDateTime &at : starts)
        QCOMPARE(setsStarts(setsOf(store, at, at.addSecs(1))), QList<QDateTime>{at});
}

void tst_EventStoreRecurrenceSets::futureSpans_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<int>("at");         // the instance "this and following" starts from
    QTest::addColumn<bool>("remove");    // removed, else saved with a new title
    QTest::addColumn<QByteArray>("has"); // in the new series' file, when saved
    QTest::addColumn<QByteArray>("lacks");

    const QDateTime y2026 = setsUtc(2026, 1, 1);
    const QDateTime y2028 = setsUtc(2028, 1, 1);
    const QByteArray weekly = "DTSTART:20260105T100000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY;COUNT=10\r\n";
    QTest::addRow("weekly ten times, from the fifth")
        << weekly << y2026 << y2028 << 4 << false << QByteArray("COUNT=6") << QByteArray("COUNT=10");
    QTest::addRow("Hebrew weekly ten times, from the fifth")
        << QByteArray(
               "DTSTART:20260105T100000Z\r\nDURATION:PT1H\r\nRRULE:RSCALE=HEBREW;FREQ=WEEKLY;COUNT=10\r\n")
        << y2026 << y2028 << 4 << false << QByteArray("COUNT=6") << QByteArray("COUNT=10");
    QTest::addRow("Hebrew months' first days five times, from the third")
        << QByteArray("DTSTART:20260119T100000Z\r\nDURATION:PT1H\r\nRRULE:RSCALE=HEBREW;FREQ=DAILY;"
                      "BYMONTHDAY=1;COUNT=5\r\n")
        << y2026 << y2028 << 2 << false << QByteArray("COUNT=3") << QByteArray("COUNT=5");
    QTest::addRow("month ends with SKIP twelve times, from the sixth")
        << QByteArray("DTSTART;VALUE=DATE:20260131\r\nRRULE:RSCALE=GREGORIAN;FREQ=MONTHLY;SKIP=BACKWARD;"
                      "COUNT=12\r\n")
        << y2026 << y2028 << 5 << false << QByteArray("COUNT=7") << QByteArray("COUNT=12");
    // The ninth rule is not shown, but it is the file's: the new series gets what it has left, here
    // nothing (its ten days end before the split).
    QByteArray nine = "DTSTART:20260105T100000Z\r\nDURATION:PT1H\r\n";
    for (int i = 0; i < 8; ++i)
        nine += "RRULE:FREQ=WEEKLY;UNTIL=20261231T000000Z\r\n";
    nine += "RRULE:FREQ=DAILY;COUNT=10\r\n";
    QTest::addRow("nine rules, the ninth used up before the split")
        << nine << y2026 << y2028 << 2 << false << QByteArray("UNTIL=20261231") << QByteArray("COUNT=");
    // The dates listed before the start are instances before the split: they stay with the old series.
    const QByteArray early =
        "DTSTART:20260302T100000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=4\r\n"
        "RDATE:20260216T100000Z,20260223T100000Z\r\n";
    QTest::addRow("dates before the start, saved from the start")
        << early << y2026 << y2028 << 2 << false << QByteArray("COUNT=4") << QByteArray("RDATE");
    QTest::addRow("dates before the start, saved from the first of them")
        << early << y2026 << y2028 << 0 << false << QByteArray() << QByteArray();
    QTest::addRow("dates before the start, removed from the start")
        << early << y2026 << y2028 << 2 << true << QByteArray() << QByteArray();
    QTest::addRow("a date after the split, removed with the rest")
        << QByteArray("DTSTART:20260302T100000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n"
                      "RDATE:20260401T100000Z\r\n")
        << y2026 << y2028 << 1 << true << QByteArray() << QByteArray();
}

// "This and following" leaves every instance where it was: saved, those before keep the old series
// and those from the instance on are the new one's, no more and no fewer; removed, those before stay.
void tst_EventStoreRecurrenceSets::futureSpans()
{
    QFETCH(QByteArray, lines);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(int, at);
    QFETCH(bool, remove);
    QFETCH(QByteArray, has);
    QFETCH(QByteArray, lacks);
    QVERIFY(VdirFixture::write(m_work + QStringLiteral("set.ics"), setsFile(lines)));
    EventStore store;
    const QList<EventRecord> before = setsOf(store, from, to);
    QVERIFY(before.size() > at);
    EventRecord instance = before[at];
    const QDateTime split = instance.start;
    QList<QDateTime> kept;
    for (const EventRecord &r : before)
        if (!remove || r.start < split) kept.append(r.start.toUTC());

    if (remove) {
        const EventStore::Result result = store.remove(instance, EventStore::Span::futureEvents);
        QVERIFY2(result.ok(), qPrintable(result.message));
        QCOMPARE(setsStarts(setsOf(store, from, to)), kept);
        return;
    }
    const QStringList files = setsFileNames(m_work);
    instance.title = QStringLiteral("Set v2");
    const EventStore::Result result = store.save(instance, EventStore::Span::futureEvents);
    QVERIFY2(result.ok(), qPrintable(result.message));
    const QList<EventRecord> after = setsOf(store, from, to);
    QCOMPARE(setsStarts(after), kept);
    for (const EventRecord &r : after)
        QCOMPARE(r.title, r.start < split ? QStringLiteral("Set") : QStringLiteral("Set v2"));
    QList<QByteArray> made;
    for (const QString &name : setsFileNames(m_work))
        if (!files.contains(name)) made.append(VdirFixture::read(m_work + name));
    if (at == 0) {
        // From the first instance on is the whole series: no new file.
        QVERIFY(made.isEmpty());
        return;
    }
    QCOMPARE(made.size(), 1);
    if (!has.isEmpty()) QVERIFY2(made.first().contains(has), made.first().constData());
    if (!lacks.isEmpty()) QVERIFY2(!made.first().contains(lacks), made.first().constData());
}

// A rule whose COUNT runs out of steps before it ends shows the starts it reached: the new series of a
// split gets those and ends where they end, not the whole COUNT again.
void tst_EventStoreRecurrenceSets::futureSpansOfARuleCutShort()
{
    QVERIFY(VdirFixture::write(m_work + QStringLiteral("set.ics"),
                               setsFile("DTSTART:20260101T000000Z\r\nDURATION:PT1M\r\n"
                                        "RRULE:FREQ=SECONDLY;COUNT=2000000000;BYMINUTE=0,30\r\n")));
    EventStore store;
    const QDateTime from = setsUtc(2026, 3, 10);
    const QDateTime to = from.addDays(2);
    QList<EventRecord> before;
    // The walk to where its COUNT ends takes more steps than a read gives a file: it joins later.
    QTRY_VERIFY_WITH_TIMEOUT(!(before = setsOf(store, from, to)).isEmpty(), 300000);
    QCOMPARE(before.size(), 2 * 6);
    EventRecord instance = before[7];
    const QDateTime split = instance.start;
    const QStringList files = setsFileNames(m_work);
    instance.title = QStringLiteral("Set v2");
    const EventStore::Result result = store.save(instance, EventStore::Span::futureEvents);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QList<QByteArray> made;
    for (const QString &name : setsFileNames(m_work))
        if (!files.contains(name)) made.append(VdirFixture::read(m_work + name));
    QCOMPARE(made.size(), 1);
    QVERIFY2(made.first().contains("UNTIL="), made.first().constData());
    QVERIFY2(!made.first().contains("COUNT="), made.first().constData());
    QList<EventRecord> after;
    QTRY_VERIFY_WITH_TIMEOUT((after = setsOf(store, from, to)).size() == before.size(), 300000);
    QCOMPARE(setsStarts(after), setsStarts(before));
    for (const EventRecord &r : after)
        QCOMPARE(r.title, r.start < split ? QStringLiteral("Set") : QStringLiteral("Set v2"));
}

QTEST_GUILESS_MAIN(tst_EventStoreRecurrenceSets)
#include "tst_EventStoreRecurrenceSets.moc"
