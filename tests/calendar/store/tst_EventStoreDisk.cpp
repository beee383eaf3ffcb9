#include "calendar/store/EventStore.h"
#include "platform/SystemLog.h"
#include "support/FullDisk.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimeZone>

#include <ctime>
#include <sys/stat.h>

TESSEL_PRIVATE_MOUNTS()

using namespace tessel;
using namespace tessel::calendar;
using test::VdirFixture;

namespace {
QDateTime diskBerlin(int month, int day, int hour = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, 0), QTimeZone("Europe/Berlin"));
}

// Two series in one file, as a calendar export holds them.
constexpr const char *diskExport = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n"
                                   "BEGIN:VEVENT\r\nUID:one@example.com\r\nDTSTAMP:20260101T000000Z\r\n"
                                   "DTSTART:20260318T090000Z\r\nDTEND:20260318T100000Z\r\n"
                                   "SUMMARY:Export one\r\nEND:VEVENT\r\n"
                                   "BEGIN:VEVENT\r\nUID:two@example.com\r\nDTSTAMP:20260101T000000Z\r\n"
                                   "DTSTART:20260319T090000Z\r\nDTEND:20260319T100000Z\r\n"
                                   "SUMMARY:Export two\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

std::optional<EventRecord> diskEvent(const EventStore &store, const QString &title, const QDateTime &day)
{
    for (const EventRecord &r : store.events(day, day.addDays(1)))
        if (r.title.trimmed() == title) return r;
    return std::nullopt;
}

std::optional<CalendarRef> diskCalendar(const EventStore &store, const QString &title)
{
    for (const CalendarRef &c : store.calendars())
        if (c.title == title) return c;
    return std::nullopt;
}

QStringList diskTitles(const EventStore &store)
{
    QStringList out;
    for (const EventRecord &r : store.events(diskBerlin(3, 1), diskBerlin(4, 30)))
        out.append(r.title.trimmed());
    return out;
}
} // namespace

// The calendar files on a real full disk and among files that are not calendar files at all: a
// refused write leaves every file byte for byte and says why; a pipe, a device or an oversized file
// beside good events is skipped, counted and logged once, and never holds a read up.
class tst_EventStoreDisk : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    void fullDiskRefusesWithTheSentence_data();
    void fullDiskRefusesWithTheSentence();
    void specialFilesBesideGoodEvents_data();
    void specialFilesBesideGoodEvents();
};

void tst_EventStoreDisk::fullDiskRefusesWithTheSentence_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<qint64>("room");
    QTest::addColumn<QString>("sentence");
    QTest::addRow("an event edited") << "edit" << qint64(0)
                                     << "The disk is full: the event “Lunch at noon” was not saved.";
    QTest::addRow("a new event") << "new" << qint64(0)
                                 << "The disk is full: the event “Dentist” was not saved.";
    QTest::addRow("one day of a series moved")
        << "one day" << qint64(0) << "The disk is full: the event “Standup” was not saved.";
    QTest::addRow("one day of a series removed")
        << "remove day" << qint64(0) << "The disk is full: the event “Standup” was not saved.";
    // Room for the new series' file but not for the old one's: the new file goes again.
    QTest::addRow("future events split off, room for one file")
        << "future" << qint64(4096) << "The disk is full: the event “Standup v2” was not saved.";
    // Room for the copy in the other calendar but not for the export without it: the copy goes again.
    QTest::addRow("an event of an export moved to another calendar, room for one file")
        << "move" << qint64(4096) << "The disk is full: the event “Export one” was not saved.";
    // No room for the mark the move leaves beside the old file: the sentence names the event still.
    QTest::addRow("an event moved to another calendar, no room at all")
        << "move whole" << qint64(0) << "The disk is full: the event “Lunch” was not saved.";
}

void tst_EventStoreDisk::fullDiskRefusesWithTheSentence()
{
    QFETCH(QString, change);
    QFETCH(qint64, room);
    QFETCH(QString, sentence);
    test::TempHome home;
    const QString root = EventStore::mainRoot();
    QVERIFY(VdirFixture::install(root));
    QVERIFY(VdirFixture::write(root + QStringLiteral("/ann.lee@example.com/work/export.ics"), diskExport));
    test::FullDisk disk(home.home());
    if (!disk.mounted()) QSKIP(qPrintable(disk.error()));
    EventStore store;
    store.setThreads(1);
    const QStringList titlesBefore = diskTitles(store);
    QVERIFY(disk.fill(room));
    const QMap<QString, QByteArray> before = disk.files();

    EventStore::Result result;
    if (change == QLatin1String("edit")) {
        EventRecord lunch = *diskEvent(store, QStringLiteral("Lunch"), diskBerlin(3, 5));
        lunch.title = QStringLiteral("Lunch at noon");
        result = store.save(lunch, EventStore::Span::thisEvent);
    } else if (change == QLatin1String("new")) {
        EventRecord dentist;
        dentist.title = QStringLiteral("Dentist");
        dentist.calendar = *diskCalendar(store, QStringLiteral("Work"));
        dentist.start = diskBerlin(3, 20, 9);
        dentist.end = diskBerlin(3, 20, 10);
        result = store.save(dentist, EventStore::Span::thisEvent);
    } else if (change == QLatin1String("one day")) {
        EventRecord day = *diskEvent(store, QStringLiteral("Standup"), diskBerlin(3, 9));
        day.start = day.start.addSecs(3600);
        day.end = day.end.addSecs(3600);
        result = store.save(day, EventStore::Span::thisEvent);
    } else if (change == QLatin1String("remove day")) {
        result = store.remove(*diskEvent(store, QStringLiteral("Standup"), diskBerlin(3, 9)),
                              EventStore::Span::thisEvent);
    } else if (change == QLatin1String("future")) {
        EventRecord later = *diskEvent(store, QStringLiteral("Standup"), diskBerlin(3, 30));
        later.title = QStringLiteral("Standup v2");
        result = store.save(later, EventStore::Span::futureEvents);
    } else if (change == QLatin1String("move whole")) {
        EventRecord lunch = *diskEvent(store, QStringLiteral("Lunch"), diskBerlin(3, 5));
        lunch.calendar = *diskCalendar(store, QStringLiteral("home"));
        result = store.save(lunch, EventStore::Span::thisEvent);
    } else {
        EventRecord one = *diskEvent(store, QStringLiteral("Export one"), diskBerlin(3, 18));
        one.calendar = *diskCalendar(store, QStringLiteral("home"));
        result = store.save(one, EventStore::Span::thisEvent);
    }
    QCOMPARE(int(result.error), int(EventStore::ErrorKind::io));
    QCOMPARE(result.message, sentence);
    // Every file byte for byte, no temporary file and no half of a change.
    QCOMPARE(disk.files(), before);
    QCOMPARE(diskTitles(store), titlesBefore);
}

void tst_EventStoreDisk::specialFilesBesideGoodEvents_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::addRow("a named pipe") << "fifo"
                                  << "it is not a regular file";
    QTest::addRow("a link to a named pipe") << "link to fifo"
                                            << "it is not a regular file";
    QTest::addRow("a link to /dev/zero") << "link to /dev/zero"
                                         << "it is not a regular file";
    QTest::addRow("a file past the bound") << "large"
                                           << "it is larger than 64 MB";
}

void tst_EventStoreDisk::specialFilesBesideGoodEvents()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    test::TempHome home;
    const QString root = EventStore::mainRoot();
    QVERIFY(VdirFixture::install(root));
    // The good events, read before the bad file is there.
    QStringList good;
    {
        EventStore clean;
        good = diskTitles(clean);
    }
    QVERIFY(good.contains(QStringLiteral("Lunch")));
    const QString work = root + QStringLiteral("/ann.lee@example.com/work/");
    const QString bad = work + QStringLiteral("bad.ics");
    const QString aside = home.file(QStringLiteral("elsewhere/pipe"));
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
    } else if (kind == QLatin1String("link to fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(aside).constData(), 0600), 0);
        QVERIFY(QFile::link(aside, bad));
    } else if (kind == QLatin1String("link to /dev/zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), bad));
    } else {
        QFile large(bad);
        QVERIFY(large.open(QIODevice::WriteOnly));
        QVERIFY(large.resize(EventIndex::maxFileBytes + 1)); // sparse: no blocks taken
    }
    QStringList logged;
    SystemLog::setTap([&logged](const QString &line) {
        if (line.startsWith(QLatin1String("EventStore:"))) logged.append(line);
    });
    EventStore store;
    // Read twice, on the pool and on one thread: the bad file is skipped, counted, logged once.
    QCOMPARE(diskTitles(store), good);
    QCOMPARE(store.unreadableCount(), 1);
    store.setThreads(1);
    store.rescanRoots();
    QCOMPARE(diskTitles(store), good);
    QCOMPARE(store.unreadableCount(), 1);
    SystemLog::setTap({});
    QCOMPARE(logged,
             (QStringList{QStringLiteral("EventStore: cannot read the calendar file %1: %2").arg(bad, why)}));
    // The event's own file reads as before; the bad one reads as nothing, without waiting on it.
    QVERIFY(store.fileText(diskEvent(store, QStringLiteral("Lunch"), diskBerlin(3, 5))->eventID));
    QVERIFY(!store.fileText(diskEvent(store, QStringLiteral("Lunch"), diskBerlin(3, 5))->calendar.id +
                            QStringLiteral(":bad.ics")));
}

QTEST_GUILESS_MAIN(tst_EventStoreDisk)
#include "tst_EventStoreDisk.moc"
