// Calendar files at the edges of what the store reads: a large file is read beside the others, so
// their events are answered without waiting for it; a line past the line bound makes its file
// unreadable (skipped and logged) instead of holding a read up; folded lines are read whole; the time
// zones of a file are worked out within one bound for the file; a file read beside the reads is not
// worked out again by each read until its read lands, and what it leaves out is named then; what a
// file's read lets go (overrides of one instance past the first, dates left out once walked on) is
// given back.
#include "calendar/store/EventStore.h"
#include "calendar/store/IcsReader.h"
#include "calendar/store/IcsSeries.h"
#include "calendar/store/IcsSteps.h"
#include "calendar/store/LateFileReads.h"
#include "platform/SystemLog.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::VdirFixture;

namespace {
QDateTime largeBerlin(int month, int day)
{
    return QDateTime(QDate(2026, month, day), QTime(0, 0), QTimeZone("Europe/Berlin"));
}

int largeCount(const QList<EventRecord> &records, const QString &title)
{
    return int(std::count_if(records.cbegin(), records.cend(),
                             [&title](const EventRecord &r) { return r.title.trimmed() == title; }));
}

// The day of bulk event `i`: spread over thirty years, so a window of two months holds a few.
QDate largeBulkDay(int i)
{
    return QDate(2000, 1, 1).addDays(i % 11000);
}

// A calendar export of at least `bytes`, of one-off events titled "Bulk" with notes and people.
QByteArray largeManyEvents(qsizetype bytes, int *events)
{
    QByteArray out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Export//EN\r\n";
    out.reserve(bytes + 4096);
    int i = 0;
    while (out.size() < bytes) {
        const QByteArray day = largeBulkDay(i).toString(QStringLiteral("yyyyMMdd")).toLatin1();
        out += "BEGIN:VEVENT\r\nUID:bulk-" + QByteArray::number(i) +
               "@example.com\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + day + "T100000Z\r\nDTEND:" + day +
               "T110000Z\r\nSUMMARY:Bulk\r\nLOCATION:Room " + QByteArray::number(i % 40) +
               "\r\nDESCRIPTION:Agenda item " + QByteArray::number(i) +
               ": the quarterly numbers\\, the plans for the next quarter and any other busi\r\n ness.\r\n"
               "ORGANIZER;CN=Bo:mailto:bo@example.com\r\n"
               "ATTENDEE;CN=Ann;PARTSTAT=ACCEPTED:mailto:ann.lee@example.com\r\nEND:VEVENT\r\n";
        ++i;
    }
    out += "END:VCALENDAR\r\n";
    *events = i;
    return out;
}

// One event whose notes are a single line of `bytes` bytes.
QByteArray largeOneLine(qsizetype bytes)
{
    QByteArray out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Export//EN\r\nBEGIN:VEVENT\r\n"
                     "UID:line@example.com\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260306T100000Z\r\n"
                     "DTEND:20260306T110000Z\r\nSUMMARY:Line\r\nDESCRIPTION:";
    out += QByteArray(bytes, 'x');
    out += "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    return out;
}

const QByteArray largeHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n";

// A one-off event at a wall clock of zone `tzid`.
QByteArray largeZonedEvent(const QByteArray &uid, const QByteArray &title, const QByteArray &tzid,
                           const QByteArray &start)
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;TZID=" + tzid + ":" +
           start + "\r\nDURATION:PT1H\r\nSUMMARY:" + title + "\r\nEND:VEVENT\r\n";
}

// A calendar of one zone with the clock changes of central Europe, then `never` zones whose summer
// time starts by a rule that never matches (every other minute of each day is looked at for a second
// that never comes), each with an event in it.
QByteArray largeZonesNeverMatching(int never)
{
    QByteArray zones =
        "BEGIN:VTIMEZONE\r\nTZID:Real Time\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:19810329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
        "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\n"
        "BEGIN:STANDARD\r\nDTSTART:19961027T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
        "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    QByteArray events = largeZonedEvent("summer@t", "Real summer", "Real Time", "20260701T100000") +
                        largeZonedEvent("winter@t", "Real winter", "Real Time", "20260115T100000");
    for (int i = 0; i < never; ++i) {
        const QByteArray tzid = "Never " + QByteArray::number(i);
        zones += "BEGIN:VTIMEZONE\r\nTZID:" + tzid +
                 "\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0300\r\n"
                 "TZOFFSETTO:+0300\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700301T000000\r\n"
                 "RRULE:FREQ=SECONDLY;INTERVAL=120;BYSECOND=1\r\nTZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\n"
                 "END:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
        events += largeZonedEvent("never-" + QByteArray::number(i) + "@t", "Never", tzid, "20260306T100000");
    }
    return largeHead + zones + events + "END:VCALENDAR\r\n";
}

// A series that looks at every other minute of each day for a second that never comes, `rules` times
// over.
QByteArray largeMinuteWalk(const QByteArray &uid, int rules)
{
    QByteArray out = "BEGIN:VEVENT\r\nUID:" + uid +
                     "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Walk\r\nDTSTART:20250101T000000Z\r\n";
    for (int i = 0; i < rules; ++i)
        out += "RRULE:FREQ=SECONDLY;INTERVAL=120;BYSECOND=" + QByteArray::number(1 + 2 * i) + "\r\n";
    return out + "END:VEVENT\r\n";
}
} // namespace

class tst_EventStoreLargeFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void largeFileIsReadBesideTheOthers_data();
    void largeFileIsReadBesideTheOthers();
    void foldedLinesAreReadWhole_data();
    void foldedLinesAreReadWhole();
    void stoppedReadKeepsNothing();
    void zoneWorkIsBoundedPerFile();
    void lateFileIsNotWorkedOutAgain();
    void readKeepsNoRoomItLetGo();

private:
    std::unique_ptr<test::TempHome> m_home;
    QString m_root;
    QStringList m_log;
};

void tst_EventStoreLargeFiles::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void tst_EventStoreLargeFiles::init()
{
    m_home = std::make_unique<test::TempHome>();
    m_root = EventStore::mainRoot();
    QVERIFY(VdirFixture::install(m_root));
    m_log.clear();
    SystemLog::setTap([this](const QString &line) { m_log.append(line); });
}

void tst_EventStoreLargeFiles::cleanup()
{
    SystemLog::setTap(nullptr);
    m_home.reset();
}

void tst_EventStoreLargeFiles::largeFileIsReadBesideTheOthers_data()
{
    QTest::addColumn<bool>("manyEvents");
    QTest::addRow("a 60 MB file of many events is answered once read") << true;
    QTest::addRow("a file with a 50 MB line is skipped and logged") << false;
}

void tst_EventStoreLargeFiles::largeFileIsReadBesideTheOthers()
{
    QFETCH(bool, manyEvents);
    int bulk = 0;
    const QByteArray text =
        manyEvents ? largeManyEvents(60 * 1024 * 1024, &bulk) : largeOneLine(50 * 1024 * 1024);
    QVERIFY(text.size() < EventIndex::maxFileBytes);
    const QString path = m_root + QStringLiteral("/ann.lee@example.com/export/big.ics");
    QVERIFY(VdirFixture::write(path, text));
    int bulkInWindow = 0;
    for (int i = 0; i < bulk; ++i)
        bulkInWindow += largeBulkDay(i) >= QDate(2026, 3, 1) && largeBulkDay(i) < QDate(2026, 4, 30);
    QVERIFY(!manyEvents || bulkInWindow > 0);

    EventStore store;
    QSignalSpy changed(&store, &EventStore::changed);
    // The good calendars' events come at once; the large file's are not waited for.
    const QList<EventRecord> first = store.events(largeBerlin(3, 1), largeBerlin(4, 30));
    QCOMPARE(largeCount(first, QStringLiteral("Lunch")), 1);
    QCOMPARE(largeCount(first, QStringLiteral("Standup")), 4);
    QCOMPARE(largeCount(first, QStringLiteral("Bulk")), 0);
    QCOMPARE(largeCount(first, QStringLiteral("Line")), 0);

    // Once read, a change is posted and a read answers with the file.
    QList<EventRecord> later;
    const auto read = [&] {
        later = store.events(largeBerlin(3, 1), largeBerlin(4, 30));
        return largeCount(later, QStringLiteral("Bulk")) > 0 || store.unreadableCount() > 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(read(), 600000);
    QTRY_VERIFY(changed.count() > 0);
    QCOMPARE(largeCount(later, QStringLiteral("Standup")), 4);
    QCOMPARE(largeCount(later, QStringLiteral("Bulk")), bulkInWindow);
    QCOMPARE(largeCount(later, QStringLiteral("Line")), 0);
    QCOMPARE(store.unreadableCount(), manyEvents ? 0 : 1);
    const QStringList skipped = m_log.filter(QStringLiteral("cannot read the calendar file"));
    if (manyEvents) {
        QVERIFY2(skipped.isEmpty(), qPrintable(skipped.join(QLatin1Char('\n'))));
    } else {
        QCOMPARE(skipped.size(), 1);
        QVERIFY2(skipped.first().contains(path) &&
                     skipped.first().contains(QStringLiteral("a line longer than")),
                 qPrintable(skipped.first()));
    }
}

void tst_EventStoreLargeFiles::foldedLinesAreReadWhole_data()
{
    QTest::addColumn<QByteArray>("fold");
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<qsizetype>("length");
    QTest::addRow("CRLF and a space") << QByteArray("\r\n ") << QByteArray("\r\n") << qsizetype(200);
    QTest::addRow("LF and a tab") << QByteArray("\n\t") << QByteArray("\n") << qsizetype(200);
    QTest::addRow("a 3 MB value folded every 74 bytes")
        << QByteArray("\r\n ") << QByteArray("\r\n") << qsizetype(3 * 1024 * 1024);
}

void tst_EventStoreLargeFiles::foldedLinesAreReadWhole()
{
    QFETCH(QByteArray, fold);
    QFETCH(QByteArray, lineEnd);
    QFETCH(qsizetype, length);
    QByteArray notes(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        notes[i] = char('a' + i % 26);
    QByteArray folded;
    for (qsizetype at = 0; at < notes.size(); at += 74)
        folded += (at == 0 ? QByteArray() : fold) + notes.mid(at, 74);
    QByteArray text = "BEGIN:VCALENDAR|VERSION:2.0|PRODID:-//t//EN|BEGIN:VEVENT|UID:fold@example.com|"
                      "DTSTAMP:20260101T000000Z|DTSTART:20260306T100000Z|DTEND:20260306T110000Z|SUMMARY:Fol"
                      "|ded|DESCRIPTION:";
    text.replace("|ded", fold.left(fold.size() - 1) + " ded");
    text.replace('|', lineEnd);
    text += folded + lineEnd + "END:VEVENT" + lineEnd + "END:VCALENDAR" + lineEnd;
    QVERIFY(text.size() < EventIndex::lateFileBytes);
    QVERIFY(VdirFixture::write(m_root + QStringLiteral("/ann.lee@example.com/work/folded.ics"), text));
    EventStore store;
    const QList<EventRecord> all = store.events(largeBerlin(3, 6), largeBerlin(3, 7));
    const auto it = std::find_if(all.cbegin(), all.cend(), [](const EventRecord &r) {
        return r.seriesID == QLatin1String("fold@example.com");
    });
    QVERIFY(it != all.cend());
    QCOMPARE(it->title, QStringLiteral("Folded"));
    QCOMPARE(it->notes.size(), notes.size());
    QVERIFY(it->notes == QString::fromLatin1(notes));
}

void tst_EventStoreLargeFiles::stoppedReadKeepsNothing()
{
    const QByteArray text = VdirFixture::standup;
    const std::atomic<bool> go = false;
    const std::atomic<bool> stop = true;
    const IcsSeries::FileParse read =
        IcsSeries::parseFile(text, CalendarRef{}, QStringLiteral("s.ics"), {}, &go);
    QCOMPARE(read.stop, IcsReader::Stop::none);
    QCOMPARE(read.series.size(), 1);
    const IcsSeries::FileParse stopped =
        IcsSeries::parseFile(text, CalendarRef{}, QStringLiteral("s.ics"), {}, &stop);
    QCOMPARE(stopped.stop, IcsReader::Stop::cancelled);
    QVERIFY(stopped.series.isEmpty());
}

// A file of 300 zones whose rules never match costs the bound of one file, counted toward the steps a
// read gives the file: it is read beside the read, its zones are left short at the file's bound and
// the window names it, while a real zone worked out before that reads its every change.
void tst_EventStoreLargeFiles::zoneWorkIsBoundedPerFile()
{
    const QString path = m_root + QStringLiteral("/ann.lee@example.com/work/zones.ics");
    QVERIFY(VdirFixture::write(path, largeZonesNeverMatching(300)));
    EventStore store;
    const QDateTime from = largeBerlin(1, 1);
    const QDateTime to = largeBerlin(8, 1);
    const QList<EventRecord> first = store.events(from, to);
    QCOMPARE(largeCount(first, QStringLiteral("Lunch")), 1);
    QCOMPARE(largeCount(first, QStringLiteral("Standup")), 4);
    QCOMPARE(largeCount(first, QStringLiteral("Never")), 0);
    QCOMPARE(largeCount(first, QStringLiteral("Real summer")), 0);

    QList<EventRecord> later;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            later = store.events(from, to);
            return largeCount(later, QStringLiteral("Real summer")) > 0;
        }(),
        300000);
    QCOMPARE(largeCount(later, QStringLiteral("Lunch")), 1);
    QCOMPARE(largeCount(later, QStringLiteral("Never")), 300);
    for (const EventRecord &r : std::as_const(later)) {
        if (r.title == QLatin1String("Real summer"))
            QCOMPARE(r.start.toUTC(), QDateTime(QDate(2026, 7, 1), QTime(8, 0), QTimeZone::utc()));
        if (r.title == QLatin1String("Real winter"))
            QCOMPARE(r.start.toUTC(), QDateTime(QDate(2026, 1, 15), QTime(9, 0), QTimeZone::utc()));
        // A zone left short keeps the offsets its parts start with.
        if (r.title == QLatin1String("Never"))
            QCOMPARE(r.start.toUTC(), QDateTime(QDate(2026, 3, 6), QTime(7, 0), QTimeZone::utc()));
    }
    const QList<EventIndex::LeftOut> out = store.leftOut();
    QCOMPARE(out.size(), 1);
    QCOMPARE(out.first().path, path);
    QVERIFY(!out.first().unreadable);
    QVERIFY2(out.first().why.contains(QStringLiteral("time zone")), qPrintable(out.first().why));
}

// Files read or worked out beside the reads (one whose rules take long to settle, one whose series take
// long to work out over the window) are left alone by every read while that work waits: the reads
// count no parse and no expansion of them. Once it lands, their events show, and what the late
// expansion left out is named.
void tst_EventStoreLargeFiles::lateFileIsNotWorkedOutAgain()
{
    const QString work = m_root + QStringLiteral("/ann.lee@example.com/work/");
    // Where each COUNT ends takes 143 years of days to find, 40 times over.
    QByteArray settle = largeHead;
    for (int i = 0; i < 40; ++i)
        settle += "BEGIN:VEVENT\r\nUID:count-" + QByteArray::number(i) +
                  "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Counted\r\nDTSTART:19800101T000000Z\r\n"
                  "RRULE:FREQ=DAILY;COUNT=1000;BYMONTHDAY=31\r\nEND:VEVENT\r\n";
    QVERIFY(VdirFixture::write(work + QStringLiteral("settle.ics"), settle + "END:VCALENDAR\r\n"));
    // A weekly series, then series that take more steps over the window than a read gives a file
    // before the last one, which takes more than a series may: the late expansion leaves it short.
    QByteArray walks = largeHead +
                       "BEGIN:VEVENT\r\nUID:weekly@t\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Walks weekly\r\n"
                       "DTSTART:20260105T090000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\n";
    for (int i = 0; i < 18; ++i)
        walks += largeMinuteWalk("walk-" + QByteArray::number(i), 4);
    walks += largeMinuteWalk("long-walk", IcsSeries::maxRules);
    const QString walksPath = work + QStringLiteral("walks.ics");
    QVERIFY(VdirFixture::write(walksPath, walks + "END:VCALENDAR\r\n"));

    // The late reads wait until let go: the reads below meet them not landed, by construction.
    LateFileReads::holdForTests(true);
    const auto letGo = qScopeGuard([] { LateFileReads::holdForTests(false); });
    EventStore store;
    const QDateTime from(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QDateTime to = from.addDays(400);
    const QList<EventRecord> first = store.events(from, to);
    QCOMPARE(largeCount(first, QStringLiteral("Lunch")), 1);
    QCOMPARE(largeCount(first, QStringLiteral("Counted")), 0);
    QCOMPARE(largeCount(first, QStringLiteral("Walks weekly")), 0);
    const int parsed = store.parseCount();
    const int expanded = store.expandCount();
    const qint64 instances = store.expandedInstanceCount();
    for (int i = 0; i < 3; ++i) {
        const QList<EventRecord> again = store.events(from, to);
        QCOMPARE(largeCount(again, QStringLiteral("Lunch")), 1);
        QCOMPARE(largeCount(again, QStringLiteral("Walks weekly")), 0);
    }
    QCOMPARE(store.parseCount(), parsed);
    QCOMPARE(store.expandCount(), expanded);
    QCOMPARE(store.expandedInstanceCount(), instances);
    QVERIFY(store.leftOut().isEmpty());

    LateFileReads::holdForTests(false);
    QList<EventRecord> later;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            later = store.events(from, to);
            return largeCount(later, QStringLiteral("Walks weekly")) > 0 &&
                   largeCount(later, QStringLiteral("Counted")) > 0;
        }(),
        300000);
    QCOMPARE(largeCount(later, QStringLiteral("Walks weekly")), 57);
    QCOMPARE(largeCount(later, QStringLiteral("Walk")), 0);
    const QList<EventIndex::LeftOut> out = store.leftOut();
    QCOMPARE(out.size(), 1);
    QCOMPARE(out.first().path, walksPath);
    QVERIFY(!out.first().unreadable);
    QVERIFY2(out.first().why.contains(QStringLiteral("repeating event")), qPrintable(out.first().why));
    // Landed, the window keeps them: a read works out nothing again.
    const int landed = store.expandCount();
    (void)store.events(from, to);
    QCOMPARE(store.expandCount(), landed);
}

// What a file's read lets go is given back: a daily series with 10,000 overrides of one instance keeps
// one series and one override, with no room for the rest, and an hourly one with 10,000 dates left
// out keeps the instants they leave out, not the dates as read.
void tst_EventStoreLargeFiles::readKeepsNoRoomItLetGo()
{
    const QByteArray head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tessel//Test//EN\r\n";
    QByteArray piled = head + "BEGIN:VEVENT\r\nUID:piled\r\nDTSTAMP:20260101T000000Z\r\n"
                              "DTSTART:20260301T090000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY\r\n"
                              "SUMMARY:Piled\r\nEND:VEVENT\r\n";
    for (int i = 0; i < 10000; ++i)
        piled += "BEGIN:VEVENT\r\nUID:piled\r\nDTSTAMP:20260101T000000Z\r\nRECURRENCE-ID:20260305T090000Z\r\n"
                 "DTSTART:20260305T110000Z\r\nDURATION:PT2H\r\nSUMMARY:Piled moved\r\nEND:VEVENT\r\n";
    const IcsSeries::FileParse many =
        IcsSeries::parseFile(piled + "END:VCALENDAR\r\n", CalendarRef{}, QStringLiteral("piled.ics"), {});
    QCOMPARE(many.series.size(), 1);
    QCOMPARE(many.series.capacity(), 1);
    const IcsSeries &series = many.series.first();
    QCOMPARE(series.overrides().size(), 1);
    QCOMPARE(series.overrides().capacity(), 1);
    const QDateTime march5(QDate(2026, 3, 5), QTime(0, 0), QTimeZone::utc());
    IcsSteps steps(IcsSeries::windowSteps);
    const QList<EventRecord> moved = series.instances(march5, march5.addDays(1), steps);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.first().start, march5.addSecs(11 * 3600));

    QByteArray sparse = head + "BEGIN:VEVENT\r\nUID:sparse\r\nDTSTAMP:20260101T000000Z\r\n"
                               "DTSTART:20260301T000000Z\r\nDURATION:PT5M\r\nRRULE:FREQ=HOURLY\r\n"
                               "SUMMARY:Sparse\r\n";
    const QDateTime first(QDate(2026, 3, 1), QTime(0, 0), QTimeZone::utc());
    for (int i = 0; i < 10000; ++i)
        sparse +=
            "EXDATE:" +
            first.addSecs(3600LL * (2 * i + 1)).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1() +
            "\r\n";
    const IcsSeries::FileParse left = IcsSeries::parseFile(sparse + "END:VEVENT\r\nEND:VCALENDAR\r\n",
                                                           CalendarRef{}, QStringLiteral("sparse.ics"), {});
    QCOMPARE(left.series.size(), 1);
    QVERIFY(left.series.first().master()->exdates.isEmpty());
    QCOMPARE(qsizetype(left.series.first().master()->excludedMs.size()), qsizetype(10000));
    IcsSteps daySteps(IcsSeries::windowSteps);
    const QList<EventRecord> day =
        left.series.first().instances(first.addDays(2), first.addDays(3), daySteps);
    QCOMPARE(day.size(), 12);
    for (const EventRecord &e : day)
        QCOMPARE(e.start.time().hour() % 2, 0);
}

QTEST_GUILESS_MAIN(tst_EventStoreLargeFiles)
#include "tst_EventStoreLargeFiles.moc"
