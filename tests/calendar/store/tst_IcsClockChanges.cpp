#include "calendar/store/CalendarStore.h"
#include "calendar/store/CalendarWriter.h"
#include "calendar/store/EventStore.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::VdirFixture;

namespace {
// Europe/Berlin in 2026 goes to summer time on 29 March at 02:00 (+0100 to +0200: 02:00-03:00 never
// shows) and back on 25 October at 03:00 (+0200 to +0100: 02:00-03:00 shows twice).
const QByteArray clockOwnZone = "BEGIN:VTIMEZONE\r\nTZID:Office Time\r\n"
                                "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
                                "DTSTART:19810329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
                                "END:DAYLIGHT\r\n"
                                "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
                                "DTSTART:19961027T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
                                "END:STANDARD\r\nEND:VTIMEZONE\r\n";

QDateTime clockUtc(int month, int day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

// One event's file. "@TZ" in `lines` becomes the row's TZID: a zone the system knows, or the file's
// own VTIMEZONE under a name the system does not know.
QByteArray clockFile(const QByteArray &lines, bool ownZone)
{
    QByteArray event = lines;
    event.replace("@TZ", ownZone ? "Office Time" : "Europe/Berlin");
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n" + (ownZone ? clockOwnZone : QByteArray()) +
           "BEGIN:VEVENT\r\nUID:clock@t\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Clock\r\n" + event +
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Each row of a zone table twice: in the zone the system knows and in the file's own VTIMEZONE.
template <typename... Values>
void clockRows(const char *name, const QByteArray &lines, const Values &...values)
{
    ((QTest::addRow("%s, TZID=Europe/Berlin", name) << clockFile(lines, false)) << ... << values);
    ((QTest::addRow("%s, own VTIMEZONE", name) << clockFile(lines, true)) << ... << values);
}

QString clockSpan(const QDateTime &start, const QDateTime &end)
{
    return start.toUTC().toString(Qt::ISODate) + QLatin1Char('/') + end.toUTC().toString(Qt::ISODate);
}

// The instances of the test's event in [from, to), each as "start/end" in UTC, as a fresh store reads
// them; given a `title`, of every event so titled (a series split in two is two series).
QStringList clockSpans(const QDateTime &from, const QDateTime &to, const QString &title = {})
{
    const EventStore store;
    QStringList out;
    for (const EventRecord &r : store.events(from, to))
        if (title.isEmpty() ? r.seriesID == QLatin1String("clock@t") : r.title == title)
            out.append(clockSpan(r.start, r.end));
    return out;
}

// Moves the one instance in [from, to) to [start, end) as the window does; why that failed, if it did.
QString clockMove(const QDateTime &from, const QDateTime &to, const QDateTime &start, const QDateTime &end,
                  Reschedule::Scope scope)
{
    EventStore store;
    const QList<EventRecord> found = store.events(from, to);
    if (found.size() != 1) return QStringLiteral("%1 instances to move").arg(found.size());
    const CalendarWriter::Outcome out = CalendarWriter::reschedule(CalendarStore::occurrence(found.first()),
                                                                   found.first(), start, end, scope, store);
    return out.ok() ? QString() : out.text();
}

// Hour-long instances each week from `from` to `to`, both Sundays, at `utc` (in UTC); none on `skip`.
QStringList clockWeekly(const QDate &from, const QDate &to, const QTime &utc, const QDate &skip = {})
{
    QStringList out;
    for (QDate d = from; d <= to; d = d.addDays(7)) {
        const QDateTime start(d, utc, QTimeZone::utc());
        if (d != skip) out.append(clockSpan(start, start.addSecs(3600)));
    }
    return out;
}

// Where the reader is: floating times read on this zone's wall clock.
void clockReaderIn(const char *zone)
{
    qputenv("TZ", zone);
    tzset();
}

// The file's text with folded lines joined.
QByteArray clockUnfolded(const QByteArray &text)
{
    QByteArray out = text;
    out.replace("\r\n ", "").replace("\n ", "");
    return out;
}

// Every calendar file in the folder of `path`, unfolded, one after another.
QByteArray clockFolderText(const QString &path)
{
    QByteArray files;
    const QDir folder = QFileInfo(path).dir();
    for (const QString &name : folder.entryList({QStringLiteral("*.ics")}, QDir::Files))
        files += clockUnfolded(VdirFixture::read(folder.filePath(name)));
    return files;
}

// The first VEVENT in `files` that repeats on UTC (an RRULE beside a DTSTART in UTC), an hour off its
// wall clock once the offset changes; empty when none does.
QString clockSeriesOnUtc(const QByteArray &files, int *events = nullptr)
{
    const QRegularExpression vevent("BEGIN:VEVENT.*?END:VEVENT",
                                    QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression utcStart("\\nDTSTART:[0-9T]+Z\\r");
    if (events) *events = 0;
    for (auto it = vevent.globalMatch(QString::fromUtf8(files)); it.hasNext();) {
        const QString event = it.next().captured();
        if (events) ++*events;
        if (event.contains(QLatin1String("\nRRULE:")) && utcStart.match(event).hasMatch()) return event;
    }
    return {};
}
} // namespace

// Times written on a zone's wall clock on the days its offset changes: a wall clock that shows twice
// is its first pass, one that never shows reads with the offset before the change, a DURATION's hours
// are exact time and its days the same wall clock a day later. Floating times (no zone) follow the
// same rules on the reader's own wall clock. What the store reads and what it writes back.
class tst_IcsClockChanges : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void oneEventReadsItsExactTimes_data();
    void oneEventReadsItsExactTimes();
    void seriesKeepsEachInstanceLength_data();
    void seriesKeepsEachInstanceLength();
    void floatingTimesReadOnTheLocalClock_data();
    void floatingTimesReadOnTheLocalClock();
    void editKeepsTheLengthOnDisk_data();
    void editKeepsTheLengthOnDisk();
    void moveOntoAChangeKeepsTheLength_data();
    void moveOntoAChangeKeepsTheLength();
    void seriesMovedIntoTheRepeatedHourKeepsItsWallClock_data();
    void seriesMovedIntoTheRepeatedHourKeepsItsWallClock();
    void movedSeriesKeepsItsZone_data();
    void movedSeriesKeepsItsZone();

private:
    [[nodiscard]] QString path() const;
    std::unique_ptr<test::TempHome> m_home;
};

void tst_IcsClockChanges::initTestCase()
{
    // Not the events' zone: nothing may lean on the reader's own wall clock. New York changes a week
    // after Berlin in autumn, which the all-day rows need.
    clockReaderIn("America/New_York");
}

void tst_IcsClockChanges::init()
{
    m_home = std::make_unique<test::TempHome>();
    CalendarWriter::setLaunchArguments(QStringList{});
    CalendarWriter::setForceDryRun(false);
}

void tst_IcsClockChanges::cleanup()
{
    CalendarWriter::setLaunchArguments(std::nullopt);
    m_home.reset();
    clockReaderIn("America/New_York");
}

QString tst_IcsClockChanges::path() const
{
    return EventStore::mainRoot() + QStringLiteral("/ann.lee@example.com/work/clock.ics");
}

void tst_IcsClockChanges::oneEventReadsItsExactTimes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    clockRows("an hour from the repeated hour's first pass",
              "DTSTART;TZID=@TZ:20261025T023000\r\nDURATION:PT1H\r\n", clockUtc(10, 25, 0, 30),
              clockUtc(10, 25, 1, 30));
    clockRows("two hours across the change back", "DTSTART;TZID=@TZ:20261025T014500\r\nDURATION:PT2H\r\n",
              clockUtc(10, 24, 23, 45), clockUtc(10, 25, 1, 45));
    clockRows("a start the change forward skips reads with the offset before it",
              "DTSTART;TZID=@TZ:20260329T023000\r\nDURATION:PT1H\r\n", clockUtc(3, 29, 1, 30),
              clockUtc(3, 29, 2, 30));
    clockRows("an end the change forward skips reads with the offset before it",
              "DTSTART;TZID=@TZ:20260329T013000\r\nDTEND;TZID=@TZ:20260329T023000\r\n",
              clockUtc(3, 29, 0, 30), clockUtc(3, 29, 1, 30));
    clockRows("an end in the repeated hour is its first pass",
              "DTSTART;TZID=@TZ:20261025T013000\r\nDTEND;TZID=@TZ:20261025T023000\r\n",
              clockUtc(10, 24, 23, 30), clockUtc(10, 25, 0, 30));
    clockRows("from the repeated hour's first pass to the hour after it",
              "DTSTART;TZID=@TZ:20261025T020000\r\nDTEND;TZID=@TZ:20261025T030000\r\n", clockUtc(10, 25, 0),
              clockUtc(10, 25, 2));
    clockRows("a day over the change back is 25 hours",
              "DTSTART;TZID=@TZ:20261024T120000\r\nDURATION:P1D\r\n", clockUtc(10, 24, 10),
              clockUtc(10, 25, 11));
    clockRows("24 hours over the change back are 24 hours",
              "DTSTART;TZID=@TZ:20261024T120000\r\nDURATION:PT24H\r\n", clockUtc(10, 24, 10),
              clockUtc(10, 25, 10));
    clockRows("a week over the change forward ends on the same wall clock",
              "DTSTART;TZID=@TZ:20260325T090000\r\nDURATION:P1W\r\n", clockUtc(3, 25, 8), clockUtc(4, 1, 7));
    // The day first: 02:30 on the 29th, which the change skips (01:30Z), then the hour. The hour
    // first would land on 03:30 of the 28th and a day later on 01:30Z.
    clockRows("a day and then an hour, from a wall clock the next day skips",
              "DTSTART;TZID=@TZ:20260328T023000\r\nDURATION:P1DT1H\r\n", clockUtc(3, 28, 1, 30),
              clockUtc(3, 29, 2, 30));
    // libical hands the number back wrapped round, still millions of years: no date a file can write
    // names such an end, so the event has none and ends where it starts.
    clockRows("a DURATION too large for any calendar ends at the start",
              "DTSTART;TZID=@TZ:20260310T090000\r\nDURATION:P999999999999999999W\r\n", clockUtc(3, 10, 8),
              clockUtc(3, 10, 8));
    QTest::addRow("an all-day event with a DURATION too large for any calendar is one day")
        << clockFile("DTSTART;VALUE=DATE:20260310\r\nDURATION:P999999999999999999D\r\n", false)
        << clockUtc(3, 10, 4) << clockUtc(3, 11, 3, 59, 59);
    // libical keeps each number of a DURATION in an int and hands a longer one back wrapped round: the
    // file's own numbers count. The last day a file names is 31 December 9999 (+0100 there).
    const QByteArray march10 = "DTSTART;TZID=@TZ:20260310T090000\r\nDURATION:";
    const QDateTime nine = clockUtc(3, 10, 8);
    const QDateTime nineWall(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc());
    const qint64 toLastSecond =
        nineWall.secsTo(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), QTimeZone::utc()));
    const QDateTime lastSecond(QDate(9999, 12, 31), QTime(22, 59, 59), QTimeZone::utc());
    clockRows("9999999999 seconds are 316 years", march10 + "PT9999999999S\r\n", nine,
              nine.addSecs(9999999999));
    clockRows("seconds past the last day a file names end at the start", march10 + "PT99999999999999999S\r\n",
              nine, nine);
    clockRows("minutes past the last day a file names end at the start", march10 + "PT99999999999M\r\n", nine,
              nine);
    clockRows("seconds to the last second of the last day",
              march10 + "PT" + QByteArray::number(toLastSecond) + "S\r\n", nine, lastSecond);
    clockRows("seconds a second past the last day end at the start",
              march10 + "PT" + QByteArray::number(toLastSecond + 1) + "S\r\n", nine, nine);
    clockRows("minutes to the last minute of the last day",
              march10 + "PT" + QByteArray::number(toLastSecond / 60) + "M\r\n", nine,
              lastSecond.addSecs(-59));
    clockRows("minutes a minute past the last day end at the start",
              march10 + "PT" + QByteArray::number(toLastSecond / 60 + 1) + "M\r\n", nine, nine);
    clockRows("days and seconds together", march10 + "P1DT4294967296S\r\n", nine,
              nine.addDays(1).addSecs(4294967296));
    // New York's own change back is on 1 November: the day has 25 hours and the event all of them.
    QTest::addRow("an all-day event over the reader's own change keeps its day")
        << clockFile("DTSTART;VALUE=DATE:20261101\r\nDURATION:P1D\r\n", false) << clockUtc(11, 1, 4)
        << clockUtc(11, 2, 4, 59, 59);
}

void tst_IcsClockChanges::oneEventReadsItsExactTimes()
{
    QFETCH(QByteArray, text);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QVERIFY(VdirFixture::write(path(), text));
    // Read around the start: an event that lasts centuries is in those days too.
    const QStringList got = clockSpans(start.addDays(-3), start.addDays(3));
    QCOMPARE(got, QStringList{clockSpan(start, end)});
}

void tst_IcsClockChanges::seriesKeepsEachInstanceLength_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("spans");
    clockRows("an hour a day over the change back",
              "DTSTART;TZID=@TZ:20261024T023000\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY;COUNT=3\r\n",
              QStringList{"2026-10-24T00:30:00Z/2026-10-24T01:30:00Z",
                          "2026-10-25T00:30:00Z/2026-10-25T01:30:00Z",
                          "2026-10-26T01:30:00Z/2026-10-26T02:30:00Z"});
    clockRows("DTEND an hour later, daily over the change forward",
              "DTSTART;TZID=@TZ:20260328T023000\r\nDTEND;TZID=@TZ:20260328T033000\r\n"
              "RRULE:FREQ=DAILY;COUNT=3\r\n",
              QStringList{"2026-03-28T01:30:00Z/2026-03-28T02:30:00Z",
                          "2026-03-29T01:30:00Z/2026-03-29T02:30:00Z",
                          "2026-03-30T00:30:00Z/2026-03-30T01:30:00Z"});
    clockRows("a day long, daily over the change back",
              "DTSTART;TZID=@TZ:20261023T120000\r\nDURATION:P1D\r\nRRULE:FREQ=DAILY;COUNT=3\r\n",
              QStringList{"2026-10-23T10:00:00Z/2026-10-24T10:00:00Z",
                          "2026-10-24T10:00:00Z/2026-10-25T11:00:00Z",
                          "2026-10-25T11:00:00Z/2026-10-26T11:00:00Z"});
    clockRows("an override on the change day keeps its own DURATION",
              "DTSTART;TZID=@TZ:20261024T023000\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY;COUNT=2\r\n"
              "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:clock@t\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Moved\r\n"
              "RECURRENCE-ID;TZID=@TZ:20261025T023000\r\nDTSTART;TZID=@TZ:20261025T023000\r\n"
              "DURATION:PT2H\r\n",
              QStringList{"2026-10-24T00:30:00Z/2026-10-24T01:30:00Z",
                          "2026-10-25T00:30:00Z/2026-10-25T02:30:00Z"});
}

void tst_IcsClockChanges::seriesKeepsEachInstanceLength()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, spans);
    QVERIFY(VdirFixture::write(path(), text));
    QCOMPARE(clockSpans(clockUtc(3, 1, 0), clockUtc(12, 1, 0)), spans);
}

void tst_IcsClockChanges::floatingTimesReadOnTheLocalClock_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("spans");
    const auto row = [](const char *name, const QByteArray &lines, const QStringList &spans) {
        QTest::addRow("%s", name) << clockFile(lines, false) << spans;
    };
    row("a start the change forward skips, an hour long", "DTSTART:20260329T023000\r\nDURATION:PT1H\r\n",
        {"2026-03-29T01:30:00Z/2026-03-29T02:30:00Z"});
    row("daily at a wall clock the change forward skips keeps that day",
        "DTSTART:20260328T023000\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY;COUNT=3\r\n",
        {"2026-03-28T01:30:00Z/2026-03-28T02:30:00Z", "2026-03-29T01:30:00Z/2026-03-29T02:30:00Z",
         "2026-03-30T00:30:00Z/2026-03-30T01:30:00Z"});
    row("an end the change forward skips reads with the offset before it",
        "DTSTART:20260329T013000\r\nDTEND:20260329T023000\r\n",
        {"2026-03-29T00:30:00Z/2026-03-29T01:30:00Z"});
    row("a start in the repeated hour is its first pass", "DTSTART:20261025T023000\r\nDURATION:PT1H\r\n",
        {"2026-10-25T00:30:00Z/2026-10-25T01:30:00Z"});
    row("an end in the repeated hour is its first pass",
        "DTSTART:20261025T013000\r\nDTEND:20261025T023000\r\n",
        {"2026-10-24T23:30:00Z/2026-10-25T00:30:00Z"});
    row("a DURATION too large for any calendar ends at the start",
        "DTSTART:20260310T090000\r\nDURATION:P999999999999999999W\r\n",
        {"2026-03-10T08:00:00Z/2026-03-10T08:00:00Z"});
    row("a daily series with a DURATION too large for any calendar",
        "DTSTART:20260310T090000\r\nDURATION:P999999999999999999W\r\nRRULE:FREQ=DAILY;COUNT=2\r\n",
        {"2026-03-10T08:00:00Z/2026-03-10T08:00:00Z", "2026-03-11T08:00:00Z/2026-03-11T08:00:00Z"});
}

// Floating times, read where Berlin's clock changes: the reader's wall clock by the zone rules.
void tst_IcsClockChanges::floatingTimesReadOnTheLocalClock()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, spans);
    clockReaderIn("Europe/Berlin");
    QVERIFY(VdirFixture::write(path(), text));
    QCOMPARE(clockSpans(clockUtc(3, 1, 0), clockUtc(12, 1, 0)), spans);
}

void tst_IcsClockChanges::editKeepsTheLengthOnDisk_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QByteArray>("written");
    clockRows("a new title for an hour from the repeated hour",
              "DTSTART;TZID=@TZ:20261025T023000\r\nDURATION:PT1H\r\n", clockUtc(10, 25, 0, 30),
              clockUtc(10, 25, 1, 30), QStringLiteral("title"), QByteArray("\nDURATION:PT1H\r"));
    clockRows("an address for two hours across the change back",
              "DTSTART;TZID=@TZ:20261025T014500\r\nDURATION:PT2H\r\n", clockUtc(10, 24, 23, 45),
              clockUtc(10, 25, 1, 45), QStringLiteral("address"), QByteArray("\nDURATION:PT2H\r"));
    clockRows("a new title for a day over the change back",
              "DTSTART;TZID=@TZ:20261024T120000\r\nDURATION:P1D\r\n", clockUtc(10, 24, 10),
              clockUtc(10, 25, 11), QStringLiteral("title"), QByteArray("\nDURATION:P1D\r"));
    clockRows("a new title for one day of a series, on the change day",
              "DTSTART;TZID=@TZ:20261024T023000\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY;COUNT=3\r\n",
              clockUtc(10, 25, 0, 30), clockUtc(10, 25, 1, 30), QStringLiteral("title"),
              QByteArray("\nRECURRENCE-ID;TZID=@TZ:20261025T023000\r"));
}

// An edit that leaves the times alone, through the store and through the writer the window uses: the
// file keeps the event's length and reads back with the same start and end.
void tst_IcsClockChanges::editKeepsTheLengthOnDisk()
{
    QFETCH(QByteArray, text);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QString, how);
    QFETCH(QByteArray, written);
    written.replace("@TZ", text.contains("Office Time") ? "Office Time" : "Europe/Berlin");
    QVERIFY(VdirFixture::write(path(), text));
    EventStore store;
    std::optional<EventRecord> event;
    for (const EventRecord &r : store.events(start.addSecs(-1), start.addSecs(1)))
        if (r.seriesID == QLatin1String("clock@t") && r.start == start) event = r;
    QVERIFY(event);
    QCOMPARE(clockSpan(event->start, event->end), clockSpan(start, end));

    if (how == QLatin1String("title")) {
        EventRecord edited = *event;
        edited.title = QStringLiteral("Clock, renamed");
        const EventStore::Result saved = store.save(edited, EventStore::Span::thisEvent);
        QVERIFY2(saved.ok(), qPrintable(saved.message));
    } else {
        const CalendarWriter::Outcome out =
            CalendarWriter::setLocation(CalendarStore::occurrence(*event), event, QStringLiteral("Main St 1"),
                                        std::nullopt, std::nullopt, store);
        QVERIFY2(out.ok(), qPrintable(out.text()));
    }
    const QByteArray after = clockUnfolded(VdirFixture::read(path()));
    QVERIFY2(after.contains(written), after.constData());
    QVERIFY2(
        after.contains(how == QLatin1String("title") ? "SUMMARY:Clock\\, renamed" : "LOCATION:Main St 1"),
        after.constData());
    // The edited instance's own VEVENT says its end as the original did: no DTEND where a DURATION was.
    QVERIFY2(!after.contains("DTEND"), after.constData());
    QCOMPARE(clockSpans(start.addSecs(-1), start.addSecs(1)),
             QStringList{clockSpan(event->start, event->end)});
}

void tst_IcsClockChanges::moveOntoAChangeKeepsTheLength_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QByteArray>("reader");
    const QByteArray hour = "DTSTART;TZID=@TZ:20261020T100000\r\nDTEND;TZID=@TZ:20261020T110000\r\n";
    const QByteArray newYork = "America/New_York";
    clockRows("to the repeated hour's first pass, ending in its second", hour, clockUtc(10, 25, 0, 30),
              clockUtc(10, 25, 1, 30), newYork);
    clockRows("to end where the repeated hour begins again", hour, clockUtc(10, 25, 0), clockUtc(10, 25, 1),
              newYork);
    clockRows("over the change forward", hour, clockUtc(3, 29, 0, 30), clockUtc(3, 29, 1, 30), newYork);
    clockRows("from DURATION to two hours over the change back",
              "DTSTART;TZID=@TZ:20261020T100000\r\nDURATION:PT1H\r\n", clockUtc(10, 25, 0),
              clockUtc(10, 25, 2), newYork);
    // The zone's wall clock of such a start names the first pass, an hour earlier.
    clockRows("to start in the repeated hour's second pass", hour, clockUtc(10, 25, 1, 30),
              clockUtc(10, 25, 2, 30), newYork);
    clockRows("into the repeated hour's second pass", hour, clockUtc(10, 25, 1), clockUtc(10, 25, 1, 45),
              newYork);
    // A floating event where the reader's clock repeats the hour.
    const QByteArray floatingHour = "DTSTART:20261020T100000\r\nDTEND:20261020T110000\r\n";
    const QByteArray berlin = "Europe/Berlin";
    QTest::addRow("floating, to start in the repeated hour's second pass")
        << clockFile(floatingHour, false) << clockUtc(10, 25, 1, 30) << clockUtc(10, 25, 2, 30) << berlin;
    QTest::addRow("floating, to end in the repeated hour's second pass")
        << clockFile(floatingHour, false) << clockUtc(10, 25, 0, 30) << clockUtc(10, 25, 1, 30) << berlin;
    QTest::addRow("floating, over the change forward")
        << clockFile(floatingHour, false) << clockUtc(3, 29, 0, 30) << clockUtc(3, 29, 1, 30) << berlin;
}

// The window's move (drag or typed) to new instants near a change: a save that reports success
// leaves a file that reads back with exactly those instants.
void tst_IcsClockChanges::moveOntoAChangeKeepsTheLength()
{
    QFETCH(QByteArray, text);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QByteArray, reader);
    clockReaderIn(reader.constData());
    QVERIFY(VdirFixture::write(path(), text));
    const QString failed =
        clockMove(clockUtc(10, 20, 0), clockUtc(10, 21, 0), start, end, Reschedule::Scope::thisEvent);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QCOMPARE(clockSpans(start.addDays(-1), end.addDays(1)), QStringList{clockSpan(start, end)});
    // Other programs read the file too: a zone it names, it defines; a floating DTSTART goes with a
    // floating DTEND, a UTC one with a UTC one (RFC 5545).
    const QByteArray after = clockUnfolded(VdirFixture::read(path()));
    QVERIFY2(!after.contains(";TZID=") || after.contains("BEGIN:VTIMEZONE"), after.constData());
    if (!text.contains(";TZID=")) {
        const QRegularExpression value("\n(?:DTSTART|DTEND)[;:][^\r]*?([0-9]{8}T[0-9]{6}Z?)\r");
        QList<bool> inUtc;
        for (auto it = value.globalMatch(QString::fromUtf8(after)); it.hasNext();)
            inUtc.append(it.next().captured(1).endsWith(QLatin1Char('Z')));
        QCOMPARE(inUtc.size(), 2);
        QVERIFY2(inUtc.first() == inUtc.last(), after.constData());
    }
}

void tst_IcsClockChanges::seriesMovedIntoTheRepeatedHourKeepsItsWallClock_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("reader");
    QTest::addColumn<QDateTime>("moved"); // the instance moved, with the ones after it
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<QStringList>("spans");
    QTest::addColumn<QByteArray>("tzid"); // of the series' start; empty: floating
    QTest::addColumn<QByteArray>("wall"); // the wall clock of the moved instance

    // Weekly on Sundays at 10:00, an hour, the 15 November instance excluded; moved from a Sunday in
    // summer time to the next one's 02:30 in its second pass, so the excluded instance is 22 November's.
    // Berlin repeats 02:00-03:00 on 25 October 2026 and skips it on 28 March 2027: at 02:30 the
    // instances are 01:30Z through winter (28 March's reads an hour later on the wall clock, 03:30),
    // then 00:30Z.
    const QByteArray weekly = "DURATION:PT1H\r\nRRULE:FREQ=WEEKLY\r\nEXDATE;TZID=@TZ:20261115T100000\r\n";
    const QDateTime secondPass = clockUtc(10, 25, 1, 30);
    const QStringList berlin =
        QStringList{clockSpan(secondPass, secondPass.addSecs(3600))} +
        clockWeekly(QDate(2026, 11, 1), QDate(2027, 3, 28), QTime(1, 30), QDate(2026, 11, 22)) +
        clockWeekly(QDate(2027, 4, 4), QDate(2027, 4, 11), QTime(0, 30));
    const QByteArray newYorkReader = "America/New_York";
    const QByteArray berlinWall = "20261025T023000";
    const QByteArray october18 = "DTSTART;TZID=@TZ:20261018T100000\r\n";
    clockRows("the whole series, Berlin", october18 + weekly, newYorkReader, clockUtc(10, 18, 8), secondPass,
              berlin, QByteArray("@TZ"), berlinWall);
    // The series now says what the first instance's override said: that override goes.
    clockRows("the whole series from its overridden first instance, Berlin",
              october18 + weekly +
                  "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:clock@t\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Clock\r\n"
                  "LOCATION:Room 2\r\nRECURRENCE-ID;TZID=@TZ:20261018T100000\r\n" +
                  october18 + "DURATION:PT1H\r\n",
              newYorkReader, clockUtc(10, 18, 8), secondPass, berlin, QByteArray("@TZ"), berlinWall);
    clockRows("this and the following instances, Berlin", "DTSTART;TZID=@TZ:20261004T100000\r\n" + weekly,
              newYorkReader, clockUtc(10, 18, 8), secondPass,
              clockWeekly(QDate(2026, 10, 4), QDate(2026, 10, 11), QTime(8, 0)) + berlin, QByteArray("@TZ"),
              berlinWall);
    // Floating, on the reader's clock; its end is the first pass of the same hour's wall clock.
    QTest::addRow("the whole series, floating")
        << clockFile("DTSTART:20261018T100000\r\nDTEND:20261018T110000\r\nRRULE:FREQ=WEEKLY\r\n"
                     "EXDATE:20261115T100000\r\n",
                     false)
        << QByteArray("Europe/Berlin") << clockUtc(10, 18, 8) << secondPass << berlin << QByteArray()
        << berlinWall;

    // New York repeats 01:00-02:00 on 1 November 2026; from 21 March 2027 01:30 is 05:30Z (14 March's
    // comes before that day's change at 02:00). The whole series moves a week back from winter time.
    const QDateTime nySecondPass = clockUtc(11, 1, 6, 30);
    const auto ny = [&](const QDate &skip) {
        return QStringList{clockSpan(nySecondPass, nySecondPass.addSecs(3600))} +
               clockWeekly(QDate(2026, 11, 8), QDate(2027, 3, 14), QTime(6, 30), skip) +
               clockWeekly(QDate(2027, 3, 21), QDate(2027, 4, 11), QTime(5, 30));
    };
    const auto nyFile = [](const QByteArray &day, const QByteArray &excluded) {
        return clockFile(
            "DTSTART;TZID=America/New_York:" + day + "T100000\r\nDTEND;TZID=America/New_York:" + day +
                "T110000\r\nRRULE:FREQ=WEEKLY\r\nEXDATE;TZID=America/New_York:" + excluded + "T100000\r\n",
            false);
    };
    const QByteArray berlinReader = "Europe/Berlin";
    const QByteArray nyZone = "America/New_York";
    const QByteArray nyWall = "20261101T013000";
    QTest::addRow("the whole series, New York")
        << nyFile("20261108", "20261122") << berlinReader << clockUtc(11, 8, 15) << nySecondPass
        << ny(QDate(2026, 11, 15)) << nyZone << nyWall;
    QTest::addRow("this and the following instances, New York")
        << nyFile("20261011", "20261115") << berlinReader << clockUtc(10, 25, 14) << nySecondPass
        << clockWeekly(QDate(2026, 10, 11), QDate(2026, 10, 18), QTime(14, 0)) + ny(QDate(2026, 11, 22))
        << nyZone << nyWall;
}

// The window's move of a weekly series, from its first instance or from a later one, into the second
// pass of a repeated hour: the series keeps its wall clock past the next change forward, the one
// instance in the second pass is where it was put, and the excluded instance moves with the series.
void tst_IcsClockChanges::seriesMovedIntoTheRepeatedHourKeepsItsWallClock()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, reader);
    QFETCH(QDateTime, moved);
    QFETCH(QDateTime, to);
    QFETCH(QStringList, spans);
    QFETCH(QByteArray, tzid);
    QFETCH(QByteArray, wall);
    clockReaderIn(reader.constData());
    QVERIFY(VdirFixture::write(path(), text));
    const QString failed =
        clockMove(moved, moved.addSecs(1), to, to.addSecs(3600), Reschedule::Scope::futureEvents);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QDateTime from(QDate(2026, 10, 1), QTime(0, 0), QTimeZone::utc());
    const QDateTime until(QDate(2027, 4, 12), QTime(0, 0), QTimeZone::utc());
    QCOMPARE(clockSpans(from, until, QStringLiteral("Clock")), spans);

    // The series starts on its wall clock, and the override of that instance says it in UTC.
    const QByteArray files = clockFolderText(path());
    tzid.replace("@TZ", text.contains("Office Time") ? "Office Time" : "Europe/Berlin");
    const QByteArray as = tzid.isEmpty() ? QByteArray(":") : ";TZID=" + tzid + ":";
    QVERIFY2(files.contains("\nDTSTART" + as + wall + "\r"), files.constData());
    QVERIFY2(files.contains("\nRECURRENCE-ID" + as + wall + "\r"), files.constData());
    QVERIFY2(files.contains("\nDTSTART:" + to.toUTC().toString("yyyyMMdd'T'HHmmss'Z'").toUtf8() + "\r"),
             files.constData());
    // No series repeats on UTC.
    int events = 0;
    const QString onUtc = clockSeriesOnUtc(files, &events);
    QVERIFY2(onUtc.isEmpty(), qPrintable(onUtc));
    QVERIFY(events >= 2);
}

void tst_IcsClockChanges::movedSeriesKeepsItsZone_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("reader");
    QTest::addColumn<QDateTime>("moved"); // the instance moved first
    QTest::addColumn<QDateTime>("to");    // where: into a repeated hour's second pass
    QTest::addColumn<bool>("alone");      // that instance alone, else it and the following ones
    QTest::addColumn<QDateTime>("again"); // then it and the following ones to here; invalid: Undo
    QTest::addColumn<QStringList>("spans");

    // Weekly on Sundays at 10:00 Berlin time, an hour, 15 November excluded. In the second pass of
    // 25 October's repeated hour the moved instance is an override in UTC; the series around it still
    // changes its offset with Berlin on 28 March 2027.
    const QByteArray weekly = "DURATION:PT1H\r\nRRULE:FREQ=WEEKLY\r\nEXDATE;TZID=@TZ:20261115T100000\r\n";
    const QByteArray october18 = "DTSTART;TZID=@TZ:20261018T100000\r\n";
    const QByteArray newYorkReader = "America/New_York";
    const QDateTime secondPass = clockUtc(10, 25, 1, 30);
    const QDateTime nineOclock = clockUtc(10, 25, 8);
    clockRows("undo of a whole series moved into the second pass, Berlin", october18 + weekly, newYorkReader,
              clockUtc(10, 18, 8), secondPass, false, QDateTime(),
              clockWeekly(QDate(2026, 10, 18), QDate(2026, 10, 18), QTime(8, 0)) +
                  clockWeekly(QDate(2026, 10, 25), QDate(2027, 3, 21), QTime(9, 0), QDate(2026, 11, 15)) +
                  clockWeekly(QDate(2027, 3, 28), QDate(2027, 4, 11), QTime(8, 0)));
    // The excluded instance moved with the series to 22 November's, and moves with it again.
    clockRows("a whole series moved into the second pass, moved again from there, Berlin", october18 + weekly,
              newYorkReader, clockUtc(10, 18, 8), secondPass, false, nineOclock,
              clockWeekly(QDate(2026, 10, 25), QDate(2027, 3, 21), QTime(8, 0), QDate(2026, 11, 22)) +
                  clockWeekly(QDate(2027, 3, 28), QDate(2027, 4, 11), QTime(7, 0)));
    // The split starts its new series from the override's record.
    clockRows("one instance moved into the second pass, it and the following ones moved from there, Berlin",
              october18 + weekly, newYorkReader, clockUtc(10, 25, 9), secondPass, true, nineOclock,
              clockWeekly(QDate(2026, 10, 18), QDate(2026, 10, 18), QTime(8, 0)) +
                  clockWeekly(QDate(2026, 10, 25), QDate(2027, 3, 21), QTime(8, 0), QDate(2026, 11, 15)) +
                  clockWeekly(QDate(2027, 3, 28), QDate(2027, 4, 11), QTime(7, 0)));

    // Weekly on Sundays at 10:00 New York time; New York repeats 01:00-02:00 on 1 November 2026 and
    // goes to summer time on 14 March 2027.
    const auto nyFile = [](const QByteArray &day, const QByteArray &excluded) {
        return clockFile(
            "DTSTART;TZID=America/New_York:" + day + "T100000\r\nDTEND;TZID=America/New_York:" + day +
                "T110000\r\nRRULE:FREQ=WEEKLY\r\nEXDATE;TZID=America/New_York:" + excluded + "T100000\r\n",
            false);
    };
    const QByteArray berlinReader = "Europe/Berlin";
    const QDateTime nySecondPass = clockUtc(11, 1, 6, 30);
    const QDateTime nyNine = clockUtc(11, 1, 14);
    QTest::addRow("undo of a whole series moved into the second pass, New York")
        << nyFile("20261108", "20261122") << berlinReader << clockUtc(11, 8, 15) << nySecondPass << false
        << QDateTime()
        << clockWeekly(QDate(2026, 11, 8), QDate(2027, 3, 7), QTime(15, 0), QDate(2026, 11, 22)) +
               clockWeekly(QDate(2027, 3, 14), QDate(2027, 4, 11), QTime(14, 0));
    QTest::addRow("a whole series moved into the second pass, moved again from there, New York")
        << nyFile("20261108", "20261122") << berlinReader << clockUtc(11, 8, 15) << nySecondPass << false
        << nyNine
        << clockWeekly(QDate(2026, 11, 1), QDate(2027, 3, 7), QTime(14, 0), QDate(2026, 11, 15)) +
               clockWeekly(QDate(2027, 3, 14), QDate(2027, 4, 11), QTime(13, 0));
    QTest::addRow("one instance moved into the second pass, it and the following ones moved from there, "
                  "New York")
        << nyFile("20261025", "20261122") << berlinReader << clockUtc(11, 1, 15) << nySecondPass << true
        << nyNine
        << clockWeekly(QDate(2026, 10, 25), QDate(2026, 10, 25), QTime(14, 0)) +
               clockWeekly(QDate(2026, 11, 1), QDate(2027, 3, 7), QTime(14, 0), QDate(2026, 11, 22)) +
               clockWeekly(QDate(2027, 3, 14), QDate(2027, 4, 11), QTime(13, 0));
}

// A series whose instance was put in the second pass of a repeated hour (an override in UTC) is moved
// again from that instance, or the move is undone: the series keeps its own zone and repeats on its
// wall clock through the next spring, whatever zone that one instance was written in.
void tst_IcsClockChanges::movedSeriesKeepsItsZone()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, reader);
    QFETCH(QDateTime, moved);
    QFETCH(QDateTime, to);
    QFETCH(bool, alone);
    QFETCH(QDateTime, again);
    QFETCH(QStringList, spans);
    clockReaderIn(reader.constData());
    QVERIFY(VdirFixture::write(path(), text));
    std::optional<Occurrence> before;
    {
        const EventStore store;
        const QList<EventRecord> found = store.events(moved, moved.addSecs(1));
        QCOMPARE(found.size(), 1);
        before = CalendarStore::occurrence(found.first());
    }
    QString failed = clockMove(moved, moved.addSecs(1), to, to.addSecs(3600),
                               alone ? Reschedule::Scope::thisEvent : Reschedule::Scope::futureEvents);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    if (again.isValid()) {
        failed = clockMove(to, to.addSecs(1), again, again.addSecs(3600), Reschedule::Scope::futureEvents);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    } else {
        EventStore store;
        QCOMPARE(
            CalendarWriter::moveBack(*before, to, to.addSecs(3600), Reschedule::Scope::futureEvents, store),
            QStringLiteral("Moved back: Clock"));
    }
    const QDateTime from(QDate(2026, 10, 1), QTime(0, 0), QTimeZone::utc());
    const QDateTime until(QDate(2027, 4, 12), QTime(0, 0), QTimeZone::utc());
    QCOMPARE(clockSpans(from, until, QStringLiteral("Clock")), spans);
    const QString onUtc = clockSeriesOnUtc(clockFolderText(path()));
    QVERIFY2(onUtc.isEmpty(), qPrintable(onUtc));
}

QTEST_GUILESS_MAIN(tst_IcsClockChanges)
#include "tst_IcsClockChanges.moc"
