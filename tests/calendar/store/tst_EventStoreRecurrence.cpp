/*
 * Writes iCalendar files into a calendar folder of a temporary home, then checks what EventStore
 * reads back from them: which instances a time window holds, how starts a busy day leaves out are
 * counted, and how much work one file may cost. Expected values are written out by hand, or come
 * from a second, wider read of the same store. Very heavy files are polled for, as their events
 * may be missing from the first read and join a later one. The last test also saves and removes
 * one series of a large file and compares the file's other text before and after. Expansion
 * depends on the process time zone, set once before the first test, while the home and the caught
 * log lines are new for each test row.
 */
#include "calendar/store/EventStore.h"
#include "calendar/store/IcsSeries.h"
#include "platform/SystemLog.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::VdirFixture;

namespace {
// Expected times are built in UTC, so they name the same instant whatever zone the process runs
// in. QDateTime compares instants, so they can be held against starts that the store gives in
// local time.
QDateTime recurUtc(const QDate &date, int hour, int minute = 0, int second = 0)
{
    return QDateTime(date, QTime(hour, minute, second), QTimeZone::utc());
}

// The caller's lines go in directly before END:VEVENT, so each of them, the last too, must bring
// its own CRLF. DTSTART belongs to those lines, as the frame has none.
QByteArray recurFile(const QByteArray &uid, const QByteArray &title, const QByteArray &lines)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
           "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + title + "\r\n" + lines +
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Matches the title exactly, so "Heavy" does not pick up "Heavy weekly". The store's order is kept
// and nothing is sorted: tests that read first() rely on the store giving the earliest instance
// first.
QList<EventRecord> recurTitled(const QList<EventRecord> &records, const QString &title)
{
    QList<EventRecord> out;
    for (const EventRecord &r : records)
        if (r.title == title) out.append(r);
    return out;
}

// The VEVENT blocks of a file's text, each as written.
QStringList recurBlocks(const QByteArray &text)
{
    QStringList out;
    // The lazy .*? ends each match at the nearest END:VEVENT; a greedy one would take everything
    // from the first event to the last as one block. The dot has to match line breaks for a block
    // to span lines. With \r? both LF and CRLF files are found, and the captured text keeps
    // whichever it had.
    const QRegularExpression block(QStringLiteral("BEGIN:VEVENT\\r?\\n.*?END:VEVENT\\r?\\n"),
                                   QRegularExpression::DotMatchesEverythingOption);
    for (const auto &m : block.globalMatch(QString::fromUtf8(text)))
        out.append(m.captured());
    return out;
}
} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the slot of the same name, which then runs once per row, with init() and cleanup() around each
// row.
class tst_EventStoreRecurrence : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowedExpansion_data();
    void windowedExpansion();
    void expansionFromTheWindowMatchesTheWholeSeries_data();
    void expansionFromTheWindowMatchesTheWholeSeries();
    void manyRulesAreBounded();
    void busySeriesShowsItsBlocksAndTheRestLoads();
    void seriesPastItsStepsKeepsWhatItReached();
    void heavyFileJoinsLater_data();
    void heavyFileJoinsLater();
    void everyUidOfAFileShows();
    void editingOneSeriesKeepsTheOthers();

private:
    // Replaced in init() and dropped in cleanup(), so files written for one row are gone before
    // the next.
    std::unique_ptr<test::TempHome> m_home;
    // Ends in a slash, so tests add a bare file name to it.
    QString m_work;
    // Lines the log tap has caught since the last init().
    QStringList m_log;
};

void tst_EventStoreRecurrence::initTestCase()
{
    // All-day dates and floating times take the process zone. Berlin is off UTC all year and
    // changes its clocks on 29 March 2026, inside some of the windows below. tzset() makes the C
    // library take up the new value.
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void tst_EventStoreRecurrence::init()
{
    // The new home has to exist before mainRoot() is asked for, so that the path and the fixture's
    // files belong to this row. The fixture brings the events "Summit" and "Run", which tests look
    // for to see that a heavy file does not hide the rest of the calendar.
    m_home = std::make_unique<test::TempHome>();
    m_work = EventStore::mainRoot() + QStringLiteral("/ann.lee@example.com/work/");
    QVERIFY(VdirFixture::install(EventStore::mainRoot()));
    m_log.clear();
    SystemLog::setTap([this](const QString &line) { m_log.append(line); });
}

void tst_EventStoreRecurrence::cleanup()
{
    // The tap's lambda holds this object. Qt Test calls cleanup() after a failed test too, so the
    // tap does not outlive the row, nor the object after the last one.
    SystemLog::setTap(nullptr);
    m_home.reset();
}

void tst_EventStoreRecurrence::windowedExpansion_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<int>("count");
    QTest::addColumn<QDateTime>("firstStart");
    // Counted over the whole day, not over the window: the first row's window shows two starts,
    // yet its 86,400 starts less the six shown in a day give 86,394.
    QTest::addColumn<qint64>("unshown"); // of the first instance
    const QDate day(2026, 3, 10);
    // A day with more than 96 starts shows the first of each four hours and says how many more it
    // holds.
    QTest::addRow("SECONDLY from two days before the window shows each four hours' first second")
        << QByteArray("DTSTART:20260308T120000Z\r\nRRULE:FREQ=SECONDLY\r\n") << recurUtc(day, 12)
        << recurUtc(day, 20) << 2 << recurUtc(day, 12) << qint64(86400 - 6);
    // The phase counts from DTSTART. Noon on the 10th is 172,799 seconds after it, and the next
    // multiple of 7 is 172,802, which is 12:00:03. The whole day holds multiples 18,515 to 30,856,
    // so 12,342 starts.
    QTest::addRow("SECONDLY with an interval keeps its phase")
        << QByteArray("DTSTART:20260308T120001Z\r\nRRULE:FREQ=SECONDLY;INTERVAL=7\r\n") << recurUtc(day, 12)
        << recurUtc(day, 13) << 1 << recurUtc(day, 12, 0, 3) << qint64(12342 - 6);
    // A billion seconds last over 31 years, so the COUNT ends long after the window and the day is
    // full.
    QTest::addRow("SECONDLY a billion times from a year before")
        << QByteArray("DTSTART:20250310T000000Z\r\nRRULE:FREQ=SECONDLY;COUNT=1000000000\r\n")
        << recurUtc(day, 0) << recurUtc(day.addDays(1), 0) << 6 << recurUtc(day, 0) << qint64(86400 - 6);
    // Five does not divide 24, so the hours shift by one each day: 01, 06, 11, 16, 21 on the 8th,
    // 02 to 22 on the 9th, and 03, 08, 13, 18, 23 on the 10th.
    QTest::addRow("HOURLY every five hours keeps its phase")
        << QByteArray("DTSTART:20260308T011010Z\r\nRRULE:FREQ=HOURLY;INTERVAL=5\r\n") << recurUtc(day, 0)
        << recurUtc(day.addDays(1), 0) << 5 << recurUtc(day, 3, 10, 10)
        << qint64(0); // 01, 06, ... from the 8th
    QTest::addRow("DAILY from 1700 shows its instance")
        << QByteArray("DTSTART:17000101T090000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY\r\n") << recurUtc(day, 0)
        << recurUtc(day.addDays(1), 0) << 1 << recurUtc(day, 9) << qint64(0);
    // The three days end on 3 January 1700. The empty QDateTime is not compared, as the test
    // returns when the count is 0.
    QTest::addRow("DAILY with COUNT past its end shows nothing")
        << QByteArray("DTSTART:17000101T090000Z\r\nRRULE:FREQ=DAILY;COUNT=3\r\n") << recurUtc(day, 0)
        << recurUtc(day.addDays(1), 0) << 0 << QDateTime() << qint64(0);
    // The instance of the 9th runs from 23:00 to 02:00, past the window's opening at midnight.
    // That of the 10th starts at 23:00, after the window has closed at 01:00.
    QTest::addRow("an instance that began before the window and runs into it counts")
        << QByteArray("DTSTART:20250101T230000Z\r\nDURATION:PT3H\r\nRRULE:FREQ=DAILY\r\n") << recurUtc(day, 0)
        << recurUtc(day, 1) << 1 << recurUtc(day.addDays(-1), 23) << qint64(0);
    // Every start of a day that has at most 96 shows, whatever the FREQ and BY parts.
    const auto wholeDay = [&](const char *name, const QByteArray &lines, int count, const QDateTime &first) {
        // addRow() takes a printf format, so the name goes in as an argument and a percent sign in
        // it would stay plain text.
        QTest::addRow("%s", name) << lines << recurUtc(day, 0) << recurUtc(day.addDays(1), 0) << count
                                  << first << qint64(0);
    };
    wholeDay("every 30 minutes, 7 times",
             "DTSTART:20260310T090000Z\r\nRRULE:FREQ=MINUTELY;INTERVAL=30;COUNT=7\r\n", 7, recurUtc(day, 9));
    wholeDay("every 45 minutes, 4 times",
             "DTSTART:20260310T090000Z\r\nRRULE:FREQ=MINUTELY;INTERVAL=45;COUNT=4\r\n", 4, recurUtc(day, 9));
    wholeDay("every 15 minutes of two hours",
             "DTSTART:20260301T090000Z\r\nRRULE:FREQ=MINUTELY;INTERVAL=15;BYHOUR=9,10\r\n", 8,
             recurUtc(day, 9));
    wholeDay("hourly on the hour and the half",
             "DTSTART:20260301T000000Z\r\nRRULE:FREQ=HOURLY;BYMINUTE=0,30\r\n", 48, recurUtc(day, 0));
    wholeDay("daily at three hours and two minutes",
             "DTSTART:20260301T090000Z\r\nRRULE:FREQ=DAILY;BYHOUR=9,12,15;BYMINUTE=0,30\r\n", 6,
             recurUtc(day, 9));
    wholeDay("an hour's quarters",
             "DTSTART:20260301T100000Z\r\nRRULE:FREQ=DAILY;BYHOUR=10;BYMINUTE=0,15,30,45\r\n", 4,
             recurUtc(day, 10));
    // No RRULE here: the set is DTSTART and the one RDATE.
    wholeDay("a start and an RDATE half an hour on",
             "DTSTART:20260310T160000Z\r\nDURATION:PT15M\r\nRDATE:20260310T163000Z\r\n", 2,
             recurUtc(day, 16));
    wholeDay("every 90 minutes", "DTSTART:20260301T000000Z\r\nRRULE:FREQ=MINUTELY;INTERVAL=90\r\n", 16,
             recurUtc(day, 0));
    wholeDay("every 3,600 seconds", "DTSTART:20260301T000000Z\r\nRRULE:FREQ=SECONDLY;INTERVAL=3600\r\n", 24,
             recurUtc(day, 0));
    wholeDay("every 1,440 minutes", "DTSTART:20260301T080000Z\r\nRRULE:FREQ=MINUTELY;INTERVAL=1440\r\n", 1,
             recurUtc(day, 8));
    // 24 hours of four quarters make exactly 96, the most a day shows in full. The row after this
    // one has 98 starts, as 86,399 / 890 is 97 and the first start comes on top, and so falls back
    // to six.
    wholeDay("every quarter of an hour", "DTSTART:20260301T000000Z\r\nRRULE:FREQ=MINUTELY;INTERVAL=15\r\n",
             96, recurUtc(day, 0));
    // A few more than 96: the first of each four hours, and the 92 others said.
    QTest::addRow("every 14 minutes and 50 seconds")
        << QByteArray(
               "DTSTART:20260310T000000Z\r\nRRULE:FREQ=SECONDLY;INTERVAL=890;UNTIL=20260310T235959Z\r\n")
        << recurUtc(day, 0) << recurUtc(day.addDays(1), 0) << 6 << recurUtc(day, 0) << qint64(98 - 6);
}

void tst_EventStoreRecurrence::windowedExpansion()
{
    QFETCH(QByteArray, lines);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(int, count);
    QFETCH(QDateTime, firstStart);
    QFETCH(qint64, unshown);
    QVERIFY(VdirFixture::write(m_work + QStringLiteral("rule.ics"), recurFile("rule@t", "Rule", lines)));
    EventStore store;
    const QList<EventRecord> got = recurTitled(store.events(from, to), QStringLiteral("Rule"));
    QCOMPARE(got.size(), count);
    // first() must not be called on an empty list. A list of the wrong size has already ended the
    // test at the comparison above.
    if (count == 0) return;
    QCOMPARE(got.first().start, firstStart);
    QCOMPARE(got.first().unshownStarts, unshown);
    // Every instance of a busy day says the same.
    for (const EventRecord &r : got)
        QCOMPARE(r.unshownStarts, unshown);
}

// Each row gives only a rule, with no expected dates: the test compares two reads of it. A new row
// needs a DTSTART after 1 January 2019, where the wide read begins, and at least one instance
// between 20 March and 20 April 2026.
void tst_EventStoreRecurrence::expansionFromTheWindowMatchesTheWholeSeries_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addRow("weekly every other week, Berlin") << QByteArray(
        "DTSTART;TZID=Europe/Berlin:20250106T090000\r\nDTEND;TZID=Europe/Berlin:20250106T093000\r\n"
        "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH\r\n");
    QTest::addRow("monthly on the 31st")
        << QByteArray("DTSTART:20250131T100000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=31\r\n");
    QTest::addRow("second Tuesday every other month") << QByteArray(
        "DTSTART:20240213T100000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=MONTHLY;INTERVAL=2;BYDAY=2TU\r\n");
    QTest::addRow("last weekday of the month, floating")
        << QByteArray("DTSTART:20240131T170000\r\nDURATION:PT1H\r\n"
                      "RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1\r\n");
    // Every third year from 2020 gives 2023 and 2026, so the instance in the window is 29 March
    // 2026, the day Berlin's clocks change and an all-day event lasts 23 hours.
    QTest::addRow("yearly every third year, all day")
        << QByteArray("DTSTART;VALUE=DATE:20200329\r\nRRULE:FREQ=YEARLY;INTERVAL=3\r\n");
    QTest::addRow("every 13 minutes with an exception")
        << QByteArray("DTSTART:20260309T000000Z\r\nRRULE:FREQ=MINUTELY;INTERVAL=13\r\n"
                      "EXDATE:20260401T000300Z\r\n");
    // 06:00 UTC on 5 April is 08:00 in Berlin's summer time, the very start of that day's
    // instance. UNTIL includes its own moment, so the rule's last start sits exactly on the limit.
    QTest::addRow("daily until a day in the window")
        << QByteArray("DTSTART;TZID=Europe/Berlin:20251201T080000\r\nDURATION:PT30M\r\n"
                      "RRULE:FREQ=DAILY;UNTIL=20260405T060000Z\r\n");
}

void tst_EventStoreRecurrence::expansionFromTheWindowMatchesTheWholeSeries()
{
    QFETCH(QByteArray, lines);
    QVERIFY(VdirFixture::write(m_work + QStringLiteral("rule.ics"), recurFile("rule@t", "Rule", lines)));
    EventStore store;
    // Both edges fall at 07:00, so the window cuts its first and last day.
    const QDateTime from = recurUtc(QDate(2026, 3, 20), 7), to = recurUtc(QDate(2026, 4, 20), 7);
    // From the series' start, filtered here.
    QList<QDateTime> whole;
    // The wide read ends where the narrow one does, so only the lower edge has to be applied here.
    // An instance counts if it ends after the window opens; one that ends just then does not. An
    // instance without length has no end past its start, so it counts from the opening moment
    // itself.
    for (const EventRecord &r :
         recurTitled(store.events(recurUtc(QDate(2019, 1, 1), 0), to), QStringLiteral("Rule")))
        if (r.end > from || (r.start == r.end && r.start >= from)) whole << r.start;
    QList<QDateTime> windowed;
    for (const EventRecord &r : recurTitled(store.events(from, to), QStringLiteral("Rule")))
        windowed << r.start;
    // Two empty lists would compare equal and prove nothing.
    QVERIFY(!windowed.isEmpty());
    QCOMPARE(windowed, whole);
}

void tst_EventStoreRecurrence::manyRulesAreBounded()
{
    QByteArray lines = "DTSTART:20260310T090000Z\r\nDURATION:PT1H\r\n";
    // Rule i gives the hour i % 24, so the result shows which rules were used: the first eight
    // give hours 0 to 7, and any later one would add another hour.
    for (int i = 0; i < 100000; ++i)
        lines += "RRULE:FREQ=DAILY;COUNT=1000000;BYHOUR=" + QByteArray::number(i % 24) + "\r\n";
    QVERIFY(VdirFixture::write(m_work + QStringLiteral("rules.ics"), recurFile("rules@t", "Rules", lines)));
    EventStore store;
    // Declared outside the lambda, so the checks below look at the very read that ended the wait.
    QList<EventRecord> got;
    // Each rule's COUNT is found a million days on: the file may be read beside the read.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            got = store.events(recurUtc(QDate(2026, 3, 10), 0), recurUtc(QDate(2026, 3, 12), 0));
            return !recurTitled(got, QStringLiteral("Rules")).isEmpty();
        }(),
        300000);
    // The first eight rules count: the start itself, then hours 0 to 7 of the next day (every rule
    // would give all 24). The calendar's other events show.
    QCOMPARE(recurTitled(got, QStringLiteral("Rules")).size(), 1 + IcsSeries::maxRules);
    QVERIFY(!recurTitled(got, QStringLiteral("Summit")).isEmpty());
    bool logged = false;
    // 99,992 is 100,000 less the eight rules used. The number is written out here, while the count
    // above follows IcsSeries::maxRules, so a new limit needs this text changed too.
    for (const QString &line : std::as_const(m_log))
        logged = logged || (line.contains(QStringLiteral("99992 RRULE/RDATE lines")) &&
                            line.contains(QStringLiteral("rules.ics")));
    QVERIFY(logged);
}

void tst_EventStoreRecurrence::busySeriesShowsItsBlocksAndTheRestLoads()
{
    // A COUNT rule that must be walked from 1990: every second of every minute of every hour.
    QByteArray rule = "RRULE:FREQ=DAILY;COUNT=2000000000;BYHOUR=";
    // Each list's last number is followed by the name of the next part instead of a comma, so the
    // three loops write one unbroken RRULE line. Together they name all 86,400 seconds of a day.
    for (int i = 0; i < 24; ++i)
        rule += QByteArray::number(i) + (i < 23 ? "," : ";BYMINUTE=");
    for (int i = 0; i < 60; ++i)
        rule += QByteArray::number(i) + (i < 59 ? "," : ";BYSECOND=");
    for (int i = 0; i < 60; ++i)
        rule += QByteArray::number(i) + (i < 59 ? "," : "\r\n");
    QVERIFY(VdirFixture::write(m_work + QStringLiteral("busy.ics"),
                               recurFile("busy@t", "Busy", "DTSTART:19900101T000000Z\r\n" + rule)));
    EventStore store;
    const QDateTime from(QDate(2026, 3, 1), QTime(0, 0), QTimeZone::utc());
    const QList<EventRecord> got = store.events(from, from.addDays(30));
    const QList<EventRecord> busy = recurTitled(got, QStringLiteral("Busy"));
    // Two billion starts at 86,400 a day last 23,148 days, into 2053, so each of the 30 days is
    // full and shows its six.
    QCOMPARE(busy.size(), 30 * 6);
    for (const EventRecord &r : busy)
        QCOMPARE(r.unshownStarts, qint64(86400 - 6));
    QVERIFY(!recurTitled(got, QStringLiteral("Run")).isEmpty()); // the rest of the calendar loads
    // Neither this list nor the log may name the file: hiding starts of a busy day is normal
    // display, not a file cut short.
    QVERIFY(store.leftOut().isEmpty());
    for (const QString &line : std::as_const(m_log))
        QVERIFY2(!line.contains(QStringLiteral("busy.ics")), qPrintable(line));
}

void tst_EventStoreRecurrence::seriesPastItsStepsKeepsWhatItReached()
{
    // Two minutes of each half hour, a second at a time, two billion times: the walk to where its
    // COUNT ends runs out of steps centuries from now. The series shows its starts until there, its
    // file's other series load, and the window hears of the file.
    const QByteArray text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n"
        "BEGIN:VEVENT\r\nUID:long@t\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Long\r\n"
        "DTSTART:20260101T000000Z\r\nRRULE:FREQ=SECONDLY;COUNT=2000000000;BYMINUTE=0,30\r\n"
        "END:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:weekly@t\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Weekly\r\n"
        "DTSTART:20260302T090000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n";
    // BYMINUTE=0,30 leaves 120 starts an hour, 2,880 a day. Two billion of them would take about
    // 694,444 days, some 1,900 years.
    QVERIFY(VdirFixture::write(m_work + QStringLiteral("long.ics"), text));
    EventStore store;
    const QDateTime from(QDate(2026, 3, 1), QTime(0, 0), QTimeZone::utc());
    // The walk takes more steps than a read gives a file: the file is read beside the read.
    QList<EventRecord> got;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            got = store.events(from, from.addDays(28));
            return !recurTitled(got, QStringLiteral("Weekly")).isEmpty();
        }(),
        300000);
    // The underscore is there because long is a keyword.
    const QList<EventRecord> long_ = recurTitled(got, QStringLiteral("Long"));
    QCOMPARE(long_.size(), 28 * 6);
    // 2,880 starts a day less the six shown: 2,874.
    QCOMPARE(long_.first().unshownStarts, qint64(2880 - 6));
    // The Mondays 2, 9, 16 and 23 March. The window closes as the 29th begins, before the next
    // one.
    QCOMPARE(recurTitled(got, QStringLiteral("Weekly")).size(), 4);
    const QList<EventIndex::LeftOut> out = store.leftOut();
    QCOMPARE(out.size(), 1);
    QVERIFY(out.first().path.endsWith(QStringLiteral("/long.ics")));
    // The file is listed because its series was cut short, not because it could not be read.
    QVERIFY(!out.first().unreadable);
    // Logged once for the file as it stands, however often it is read.
    (void)store.events(from, from.addDays(27));
    (void)store.events(from.addDays(60), from.addDays(90));
    // Counted over the polling reads and the two further windows, one within the first and one
    // past it.
    int logged = 0;
    for (const QString &line : std::as_const(m_log))
        if (line.contains(QStringLiteral("long.ics"))) ++logged;
    QCOMPARE(logged, 1);
}

void tst_EventStoreRecurrence::heavyFileJoinsLater_data()
{
    // The rule column holds the lines from DTSTART on, and the series column how many events of
    // the one file repeat them, each under its own UID.
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<int>("series");
    // Where each COUNT ends takes 143 years of days to find, 40 times over.
    QTest::addRow("rules whose COUNT takes long to walk")
        << QByteArray("DTSTART:19800101T000000Z\r\nRRULE:FREQ=DAILY;COUNT=1000;BYMONTHDAY=31\r\n") << 40;
    // Every minute of every day looked at for a second that never comes, a thousand times over.
    QTest::addRow("rules whose days take long to work out")
        << QByteArray("DTSTART:20260101T000000Z\r\nRRULE:FREQ=SECONDLY;INTERVAL=120;BYSECOND=1\r\n") << 1200;
}

// A file that takes more work than a read gives one is worked out beside the read: the calendar's
// other events show at once, and the file's join them once made, none left out.
void tst_EventStoreRecurrence::heavyFileJoinsLater()
{
    QFETCH(QByteArray, rule);
    QFETCH(int, series);
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n";
    for (int i = 0; i < series; ++i)
        text += "BEGIN:VEVENT\r\nUID:heavy-" + QByteArray::number(i) + "\r\nDTSTAMP:20260101T000000Z\r\n" +
                "SUMMARY:Heavy\r\n" + rule + "END:VEVENT\r\n";
    // The light series stands in the same heavy file, under a title of its own, so its arrival
    // shows that the whole file has been worked out, even in the row whose heavy rules give
    // nothing.
    text +=
        "BEGIN:VEVENT\r\nUID:weekly@t\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Heavy weekly\r\n"
        "DTSTART:20260302T090000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    QVERIFY(VdirFixture::write(m_work + QStringLiteral("heavy.ics"), text));
    EventStore store;
    // Made before the first read, so a signal sent soon after that read is not missed.
    QSignalSpy changed(&store, &EventStore::changed);
    const QDateTime from(QDate(2026, 3, 1), QTime(0, 0), QTimeZone::utc());
    const QList<EventRecord> first = store.events(from, from.addDays(31));
    QVERIFY(!recurTitled(first, QStringLiteral("Run")).isEmpty());
    // Even the cheap weekly series is absent at first: the file joins as a whole, not series by
    // series.
    QCOMPARE(recurTitled(first, QStringLiteral("Heavy weekly")).size(), 0);
    QList<EventRecord> later;
    // Between tries the macro runs the event loop, so work done beside the read can be handed over
    // while the test waits.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            later = store.events(from, from.addDays(31));
            return !recurTitled(later, QStringLiteral("Heavy weekly")).isEmpty();
        }(),
        300000);
    // The store told its owner to read again.
    QTRY_VERIFY(changed.count() > 0);
    // The Mondays 2, 9, 16, 23 and 30 March.
    QCOMPARE(recurTitled(later, QStringLiteral("Heavy weekly")).size(), 5);
    // 31 March 2026 is the 324th 31st since 1980, short of 1,000.
    const int heavy = QByteArray(QTest::currentDataTag()).contains("COUNT") ? series : 0;
    QCOMPARE(recurTitled(later, QStringLiteral("Heavy")).size(), heavy);
    QVERIFY(store.leftOut().isEmpty());
}

void tst_EventStoreRecurrence::everyUidOfAFileShows()
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//export//EN\r\n";
    // Start times are made as numbers, 100000 to 170000, that is 10:00 to 17:00. Beginning at 10
    // keeps all six digits, as a number would lose the leading zero of an earlier hour.
    for (int i = 0; i < 5000; ++i)
        text += "BEGIN:VEVENT\r\nUID:export-" + QByteArray::number(i) +
                "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260310T" +
                QByteArray::number(100000 + (i % 8) * 10000) + "Z\r\nDURATION:PT30M\r\nSUMMARY:Export " +
                QByteArray::number(i) + "\r\nEND:VEVENT\r\n";
    // A series with an override among them stays one series.
    text += "BEGIN:VEVENT\r\nUID:weekly\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260302T080000Z\r\n"
            "DURATION:PT1H\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\nSUMMARY:Weekly\r\nEND:VEVENT\r\n"
            "BEGIN:VEVENT\r\nUID:weekly\r\nDTSTAMP:20260101T000000Z\r\nRECURRENCE-ID:20260309T080000Z\r\n"
            "DTSTART:20260309T090000Z\r\nDURATION:PT1H\r\nSUMMARY:Weekly "
            "moved\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    QVERIFY(VdirFixture::write(m_work + QStringLiteral("export.ics"), text));
    EventStore store;
    const QList<EventRecord> got =
        store.events(recurUtc(QDate(2026, 3, 1), 0), recurUtc(QDate(2026, 3, 31), 0));
    // A set beside the plain count: 5,000 records could still share ids, which only the set's size
    // shows.
    QSet<QString> ids;
    int exports = 0;
    for (const EventRecord &r : got) {
        if (!r.title.startsWith(QStringLiteral("Export "))) continue;
        ++exports;
        ids.insert(r.eventID);
        QCOMPARE(r.fileName(), QStringLiteral("export.ics"));
        QCOMPARE(r.uidInFile(), r.seriesID);
    }
    QCOMPARE(exports, 5000);
    QCOMPARE(ids.size(), 5000);
    const QList<EventRecord> weekly = recurTitled(got, QStringLiteral("Weekly"));
    const QList<EventRecord> moved = recurTitled(got, QStringLiteral("Weekly moved"));
    // COUNT=3 gives 2, 9 and 16 March. The override takes the place of the 9th, so two instances
    // keep the series' title and one has its own.
    QCOMPARE(weekly.size(), 2);
    QCOMPARE(moved.size(), 1);
    // The moved instance has its own title and time but still carries the series' id; isDetached
    // is what sets it apart.
    QCOMPARE(moved.first().eventID, weekly.first().eventID);
    QVERIFY(moved.first().isDetached);
    // Looking one up by its id finds that series, not the file's first.
    const auto one = store.event(got.last().eventID);
    QVERIFY(one);
    QCOMPARE(one->seriesID, got.last().seriesID);
}

void tst_EventStoreRecurrence::editingOneSeriesKeepsTheOthers()
{
    // Written the way another program might: LF line ends, a long folded line, its own time zone.
    QByteArray text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//export//EN\nBEGIN:VTIMEZONE\nTZID:Office\n"
                      "BEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0100\n"
                      "END:STANDARD\nEND:VTIMEZONE\n";
    // The events are written in order of i, so block i of the file is the event "Export i", and
    // the comparisons below can go by index.
    for (int i = 0; i < 5000; ++i)
        text += "BEGIN:VEVENT\nUID:export-" + QByteArray::number(i) +
                "\nDTSTAMP:20260101T000000Z\nDTSTART:20260310T100000Z\nDURATION:PT30M\nSUMMARY:Export " +
                QByteArray::number(i) +
                "\nDESCRIPTION:a long line that another program folded at its own wid\n th, "
                "kept as it was\nX-OTHER:kept\nEND:VEVENT\n";
    text += "END:VCALENDAR\n";
    const QString path = m_work + QStringLiteral("export.ics");
    QVERIFY(VdirFixture::write(path, text));
    EventStore store;
    const QList<EventRecord> got =
        store.events(recurUtc(QDate(2026, 3, 10), 0), recurUtc(QDate(2026, 3, 11), 0));
    std::optional<EventRecord> target;
    for (const EventRecord &r : got)
        if (r.title == QLatin1String("Export 2500")) target = r;
    QVERIFY(target);
    // A copy, so target keeps the id and title from before the edit.
    EventRecord edited = *target;
    edited.title = QStringLiteral("Export 2500, edited");
    const EventStore::Result saved = store.save(edited, EventStore::Span::thisEvent);
    QVERIFY2(saved.ok(), qPrintable(saved.message));
    QCOMPARE(saved.eventID, target->eventID);

    const QByteArray after = VdirFixture::read(path);
    const QStringList before = recurBlocks(text);
    const QStringList now = recurBlocks(after);
    QCOMPARE(now.size(), 5000);
    for (int i = 0; i < 5000; ++i) {
        if (i == 2500) {
            // iCalendar text values escape a comma with a backslash, so the file holds it although
            // the title set above does not.
            QVERIFY(now[i].contains(QStringLiteral("SUMMARY:Export 2500\\, edited")));
            continue;
        }
        QCOMPARE(now[i], before[i]); // byte for byte, in place
    }
    // All that stands before the first event has to survive too, including the Office time zone,
    // which no event in the file uses.
    QVERIFY(after.startsWith(text.left(text.indexOf("BEGIN:VEVENT"))));

    // Removing it takes only its VEVENT out; the file stays with the others.
    const auto reread = store.event(target->eventID);
    QVERIFY(reread);
    QVERIFY(store.remove(*reread, EventStore::Span::thisEvent).ok());
    const QStringList left = recurBlocks(VdirFixture::read(path));
    QCOMPARE(left.size(), 4999);
    // With block 2500 gone the later ones move up by one, so the old 2501 now stands in its place.
    QCOMPARE(left[2500], before[2501]);
    // The store's own view is checked as well as the file: a neighbour of the removed event still
    // shows, and once only.
    QCOMPARE(recurTitled(store.events(recurUtc(QDate(2026, 3, 10), 0), recurUtc(QDate(2026, 3, 11), 0)),
                         QStringLiteral("Export 2499"))
                 .size(),
             1);
}

// Runs the tests under a QCoreApplication: there is an event loop for signals and waiting, but no
// display is needed. The moc file is included below because the Q_OBJECT class is defined in a
// source file, not a header.
QTEST_GUILESS_MAIN(tst_EventStoreRecurrence)
#include "tst_EventStoreRecurrence.moc"
