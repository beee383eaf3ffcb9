// Calendar files at the edges of what the store reads: a large file is read beside the others, so
// their events are answered without waiting for it; a line past the line bound makes its file
// unreadable (skipped and logged) instead of holding a read up; folded lines are read whole.
#include "calendar/store/EventStore.h"
#include "calendar/store/IcsReader.h"
#include "calendar/store/IcsSeries.h"
#include "platform/SystemLog.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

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

QTEST_GUILESS_MAIN(tst_EventStoreLargeFiles)
#include "tst_EventStoreLargeFiles.moc"
