// Calendar files whose text is damaged, as a write cut short leaves one: the events whole before the
// damage show, the file is named to the window with why, and no edit writes over it.
#include "calendar/store/EventStore.h"
#include "platform/SystemLog.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::VdirFixture;

namespace {
QDateTime damagedBerlin(int month, int day)
{
    return QDateTime(QDate(2026, month, day), QTime(0, 0), QTimeZone("Europe/Berlin"));
}

QStringList damagedTitles(const QList<EventRecord> &records)
{
    QStringList out;
    for (const EventRecord &r : records)
        out.append(r.title);
    out.sort();
    return out;
}

const QByteArray damagedHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n";

// A whole one-off event titled `title` on 6 March 2026 at `hour` UTC.
QByteArray damagedEvent(const QByteArray &title, int hour)
{
    return "BEGIN:VEVENT\r\nUID:" + title.toLower() + "@t\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260306T" +
           QByteArray::number(hour).rightJustified(2, '0') + "0000Z\r\nDURATION:PT1H\r\nSUMMARY:" + title +
           "\r\nEND:VEVENT\r\n";
}
} // namespace

class tst_EventStoreDamagedFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void damagedFileShowsWhatIsWholeAndIsNamed_data();
    void damagedFileShowsWhatIsWholeAndIsNamed();
    void damagedFileIsNotWrittenOver_data();
    void damagedFileIsNotWrittenOver();

private:
    std::unique_ptr<test::TempHome> m_home;
    QString m_work;
    QString m_damaged; // the calendar file each row writes
    QStringList m_log;
};

void tst_EventStoreDamagedFiles::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void tst_EventStoreDamagedFiles::init()
{
    m_home = std::make_unique<test::TempHome>();
    QVERIFY(VdirFixture::install(EventStore::mainRoot()));
    m_work = EventStore::mainRoot() + QStringLiteral("/ann.lee@example.com/work/");
    m_damaged = m_work + QStringLiteral("damaged.ics");
    m_log.clear();
    SystemLog::setTap([this](const QString &line) { m_log.append(line); });
}

void tst_EventStoreDamagedFiles::cleanup()
{
    SystemLog::setTap(nullptr);
    m_home.reset();
}

void tst_EventStoreDamagedFiles::damagedFileShowsWhatIsWholeAndIsNamed_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("why");
    const QByteArray two = damagedHead + damagedEvent("First", 9) + damagedEvent("Second", 11);
    const QByteArray cut = "ends part way through";
    QTest::addRow("an event cut before its END:VEVENT")
        << two + "BEGIN:VEVENT\r\nUID:third@t\r\nDTSTART:20260306T130000Z\r\nSUMMARY:Third\r\n"
        << QStringList{"First", "Second"} << QString::fromLatin1(cut);
    QTest::addRow("a file cut part way through a line")
        << two + "BEGIN:VEVENT\r\nUID:third@t\r\nDTSTART:20260306T130000Z\r\nSUMMARY:Thi"
        << QStringList{"First", "Second"} << QString::fromLatin1(cut);
    QTest::addRow("a file cut part way through an END:VEVENT line")
        << two + "BEGIN:VEVENT\r\nUID:third@t\r\nDTSTART:20260306T130000Z\r\nSUMMARY:Third\r\nEND:VEV"
        << QStringList{"First", "Second"} << QString::fromLatin1(cut);
    QTest::addRow("a calendar cut after its last event")
        << two << QStringList{"First", "Second"} << QString::fromLatin1(cut);
    QTest::addRow("a calendar cut part way through its END line")
        << two + "END:VCALEN" << QStringList{"First", "Second"} << QString::fromLatin1(cut);
    QTest::addRow("a calendar cut inside its first event")
        << damagedHead + "BEGIN:VEVENT\r\nUID:first@t\r\nDTSTART:20260306T090000Z\r\nSUMMARY:Fir"
        << QStringList{} << QString::fromLatin1(cut);
    QTest::addRow("an empty file") << QByteArray() << QStringList{} << QStringLiteral("it is empty");
    QTest::addRow("a file of no calendar")
        << QByteArray("<html>Not found</html>\r\n") << QStringList{} << QStringLiteral("no calendar");
}

void tst_EventStoreDamagedFiles::damagedFileShowsWhatIsWholeAndIsNamed()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, shown);
    QFETCH(QString, why);
    QVERIFY(VdirFixture::write(m_damaged, text));
    EventStore store;
    const QList<EventRecord> all = store.events(damagedBerlin(3, 6), damagedBerlin(3, 7));
    QList<EventRecord> fromFile;
    std::copy_if(all.cbegin(), all.cend(), std::back_inserter(fromFile),
                 [](const EventRecord &r) { return r.fileName() == QLatin1String("damaged.ics"); });
    QCOMPARE(damagedTitles(fromFile), shown);
    // The file's whole events read as a sound file's would.
    for (const EventRecord &r : std::as_const(fromFile)) {
        QCOMPARE(r.start.toUTC().time(), QTime(r.title == QLatin1String("First") ? 9 : 11, 0));
        QCOMPARE(r.end, r.start.addSecs(3600));
    }
    // The calendar's other files show as ever.
    QCOMPARE(damagedTitles(all).count(QStringLiteral("Design review")), 1);
    QCOMPARE(damagedTitles(all).count(QStringLiteral("Pitch")), 1);

    const QList<EventIndex::LeftOut> out = store.leftOut();
    QCOMPARE(out.size(), 1);
    QCOMPARE(out.first().path, m_damaged);
    QVERIFY2(out.first().why.contains(why), qPrintable(out.first().why));
    // Not shown at all when nothing of it is whole; shown in part otherwise.
    QCOMPARE(out.first().unreadable, shown.isEmpty());
    // It is not a file that cannot be read from disk.
    QCOMPARE(store.unreadableCount(), 0);
    // Logged once, however often it is read.
    (void)store.events(damagedBerlin(3, 1), damagedBerlin(3, 31));
    (void)store.events(damagedBerlin(3, 6), damagedBerlin(3, 7));
    QCOMPARE(m_log.filter(QStringLiteral("damaged.ics")).size(), 1);

    // Written whole, it is whole again: every event shows and the window names nothing.
    QVERIFY(VdirFixture::write(m_damaged, damagedHead + damagedEvent("First", 9) +
                                              damagedEvent("Second", 11) + damagedEvent("Third", 13) +
                                              "END:VCALENDAR\r\n"));
    EventStore mended;
    const QList<EventRecord> whole = mended.events(damagedBerlin(3, 6), damagedBerlin(3, 7));
    QCOMPARE(damagedTitles(whole).count(QStringLiteral("Third")), 1);
    QVERIFY(mended.leftOut().isEmpty());
}

void tst_EventStoreDamagedFiles::damagedFileIsNotWrittenOver_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("remove");
    const QByteArray one = damagedHead + damagedEvent("First", 9) +
                           "BEGIN:VEVENT\r\nUID:third@t\r\nDTSTART:20260306T130000Z\r\nSUMMARY:Thi";
    const QByteArray two = damagedHead + damagedEvent("First", 9) + damagedEvent("Second", 11) +
                           "BEGIN:VEVENT\r\nUID:third@t\r\nDTSTART:20260306T130000Z\r\nSUMMARY:Thi";
    QTest::addRow("one whole event, edited") << one << false;
    QTest::addRow("one whole event, removed") << one << true;
    QTest::addRow("two whole events, one edited") << two << false;
    QTest::addRow("two whole events, one removed") << two << true;
}

// What lies past the damage is the rest of an event the person may still want: an edit or a removal of
// a whole event before it is refused with why, and the file stays as it is.
void tst_EventStoreDamagedFiles::damagedFileIsNotWrittenOver()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, remove);
    QVERIFY(VdirFixture::write(m_damaged, text));
    EventStore store;
    const QList<EventRecord> all = store.events(damagedBerlin(3, 6), damagedBerlin(3, 7));
    const auto first = std::find_if(all.cbegin(), all.cend(),
                                    [](const EventRecord &r) { return r.title == QLatin1String("First"); });
    QVERIFY(first != all.cend());
    EventRecord edited = *first;
    edited.title = QStringLiteral("First, moved");
    edited.start = edited.start.addSecs(1800);
    edited.end = edited.end.addSecs(1800);
    const EventStore::Result result = remove ? store.remove(*first, EventStore::Span::thisEvent)
                                             : store.save(edited, EventStore::Span::thisEvent);
    QVERIFY(!result.ok());
    QVERIFY2(result.message.contains(QStringLiteral("ends part way through")), qPrintable(result.message));
    QCOMPARE(VdirFixture::read(m_damaged), text);
    // A sound file beside it is written as ever.
    const auto review = std::find_if(all.cbegin(), all.cend(), [](const EventRecord &r) {
        return r.title == QLatin1String("Design review");
    });
    QVERIFY(review != all.cend());
    EventRecord moved = *review;
    moved.title = QStringLiteral("Design review, moved");
    QVERIFY(store.save(moved, EventStore::Span::thisEvent).ok());
}

QTEST_GUILESS_MAIN(tst_EventStoreDamagedFiles)
#include "tst_EventStoreDamagedFiles.moc"
