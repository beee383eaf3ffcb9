#include "calendar/rules/Reschedule.h"
#include "calendar/sheets/EventInspector.h"
#include "calendar/store/EventStore.h"
#include "calendar/store/MoveMarker.h"
#include "platform/FileSave.h"
#include "platform/SystemLog.h"
#include "support/CardWorld.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimeZone>

#include <ctime>
#include <sys/stat.h>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::VdirFixture;

namespace {
QDateTime writesMarch(int day)
{
    return QDateTime(QDate(2026, 3, day), QTime(0, 0), QTimeZone("Europe/Berlin"));
}

QList<EventRecord> writesTitled(const EventStore &store, const QString &title)
{
    QList<EventRecord> out;
    for (const EventRecord &r : store.events(writesMarch(1), writesMarch(31)))
        if (r.title.trimmed() == title) out.append(r);
    return out;
}

// How many copies of the event a newly made store shows.
qsizetype writesShown(const QString &title)
{
    const EventStore fresh;
    return writesTitled(fresh, title).size();
}

// Every hidden file a move may leave: markers and temporary files.
QStringList writesHidden(const QString &folder)
{
    return QDir(folder)
        .entryList(QDir::Files | QDir::Hidden | QDir::System)
        .filter(QRegularExpression("^\\."));
}

const QByteArray writesExport = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Export//EN\r\n"
                                "BEGIN:VEVENT\r\nUID:export-a@example.com\r\nDTSTAMP:20260101T000000Z\r\n"
                                "DTSTART:20260311T100000Z\r\nDTEND:20260311T110000Z\r\nSUMMARY:Export A\r\n"
                                "END:VEVENT\r\n"
                                "BEGIN:VEVENT\r\nUID:export-b@example.com\r\nDTSTAMP:20260101T000000Z\r\n"
                                "DTSTART:20260312T100000Z\r\nDTEND:20260312T110000Z\r\nSUMMARY:Export B\r\n"
                                "END:VEVENT\r\nEND:VCALENDAR\r\n";
} // namespace

// The event store's write path against what happens around it: another program writing the file in
// the middle of a save, a file the person made read-only, a move between calendars cut short.
class tst_EventStoreWrites : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void changeMadeDuringASaveIsNotOverwritten_data();
    void changeMadeDuringASaveIsNotOverwritten();
    void fileWithoutWritePermissionIsReadOnly();
    void moveCutShortLeavesOneCopy_data();
    void moveCutShortLeavesOneCopy();
    void moveCutShortKeepsAnUpdateMadeMeanwhile_data();
    void moveCutShortKeepsAnUpdateMadeMeanwhile();

private:
    std::unique_ptr<test::TempHome> m_home;
    QString m_work;
    QString m_homeFolder;
};

void tst_EventStoreWrites::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // calendar order collates
}

void tst_EventStoreWrites::init()
{
    m_home = std::make_unique<test::TempHome>();
    QVERIFY(VdirFixture::install(EventStore::mainRoot()));
    m_work = EventStore::mainRoot() + QStringLiteral("/ann.lee@example.com/work");
    m_homeFolder = EventStore::mainRoot() + QStringLiteral("/ann.lee@example.com/home");
}

void tst_EventStoreWrites::cleanup()
{
    FileSave::beforeRenameForTests() = {};
    EventStore::moveStepForTests() = {};
    SystemLog::setTap({});
    m_home.reset();
}

void tst_EventStoreWrites::changeMadeDuringASaveIsNotOverwritten_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("action");
    QTest::addRow("a save") << "Lunch"
                            << "lunch.ics"
                            << "save";
    QTest::addRow("a removal of one day") << "Standup"
                                          << "standup.ics"
                                          << "remove";
    QTest::addRow("a removal of the whole file") << "Lunch"
                                                 << "lunch.ics"
                                                 << "remove";
    QTest::addRow("a move to another calendar") << "Lunch"
                                                << "lunch.ics"
                                                << "move";
}

// Another program (which takes no lock of ours) writes the file after the save's last look at it and
// before its text lands (or, for a removal and a move, before the file leaves its name): the save is
// refused as a stale one, and the other program's text stays.
void tst_EventStoreWrites::changeMadeDuringASaveIsNotOverwritten()
{
    QFETCH(QString, title);
    QFETCH(QString, file);
    QFETCH(QString, action);
    EventStore store;
    std::optional<EventRecord> event = writesTitled(store, title).value(0);
    QVERIFY(event);
    const QString path = m_work + QLatin1Char('/') + file;
    const QByteArray ours = VdirFixture::read(path);
    QByteArray theirs = ours;
    theirs.replace("END:VCALENDAR", "X-CHANGED-ELSEWHERE:1\nEND:VCALENDAR");
    QVERIFY(theirs != ours);
    // At the event's own file, not at a move's marker or copy written before it.
    bool written = false;
    FileSave::beforeRenameForTests() = [&](const QString &at) {
        if (at == path && !std::exchange(written, true)) QVERIFY(VdirFixture::write(path, theirs));
    };
    EventStore::Result result;
    if (action == QLatin1String("remove")) {
        result = store.remove(*event, EventStore::Span::thisEvent);
    } else {
        event->title = QStringLiteral("Ours");
        if (action == QLatin1String("move")) event->calendar = *store.calendar(store.calendars().value(0).id);
        result = store.save(*event, EventStore::Span::thisEvent);
    }
    FileSave::beforeRenameForTests() = {};
    QVERIFY2(written, "the event's file was written or removed without a last look");
    QCOMPARE(result.error, EventStore::ErrorKind::changedOnDisk);
    QCOMPARE(result.message, QStringLiteral("The event changed in another program since it was read."));
    QCOMPARE(VdirFixture::read(path), theirs);
    // A refused move takes its copy and its mark away again.
    QCOMPARE(QDir(m_homeFolder).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("summit.ics")});
    QCOMPARE(writesHidden(m_work), QStringList());
}

void tst_EventStoreWrites::fileWithoutWritePermissionIsReadOnly()
{
    const QString path = m_work + QStringLiteral("/lunch.ics");
    QVERIFY(QFile::setPermissions(path,
                                  QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QByteArray before = VdirFixture::read(path);
    EventStore store;
    const std::optional<EventRecord> listed = writesTitled(store, QStringLiteral("Lunch")).value(0);
    QVERIFY(listed);
    // The event sheet and the event card see it as on a read-only calendar, and say so.
    const std::optional<EventRecord> opened = store.event(listed->eventID);
    QVERIFY(opened);
    QVERIFY(opened->calendar.readOnly);
    QVERIFY(!EventInspector::canEdit(*opened));
    test::CardWorld world = test::CardWorld::at(opened->start);
    world.event = opened;
    QCOMPARE(world.card().blockedReason(),
             std::optional<QString>(QString::fromUtf8(Reschedule::readOnlyText)));
    // A save that gets here anyway (a record read before, from the list) is refused, and so are a
    // removal and a move; the file stays as it was, and read-only.
    EventRecord edited = *listed;
    edited.title = QStringLiteral("Changed here");
    const EventStore::Result saved = store.save(edited, EventStore::Span::thisEvent);
    QCOMPARE(saved.error, EventStore::ErrorKind::readOnly);
    QCOMPARE(saved.message, QString::fromUtf8(EventStore::readOnlyFileText));
    QCOMPARE(store.remove(*listed, EventStore::Span::thisEvent).error, EventStore::ErrorKind::readOnly);
    EventRecord moved = *listed;
    moved.calendar = store.calendars().value(0);
    QCOMPARE(store.save(moved, EventStore::Span::thisEvent).error, EventStore::ErrorKind::readOnly);
    QCOMPARE(
        store.restoreFile(listed->eventID, before, QByteArray("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n")).error,
        EventStore::ErrorKind::readOnly);
    QCOMPARE(VdirFixture::read(path), before);
    QCOMPARE(QFileInfo(path).permissions() &
                 (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    QCOMPARE(writesTitled(store, QStringLiteral("Lunch")).size(), 1);
    // Its neighbours in the same calendar are written as before.
    std::optional<EventRecord> other = writesTitled(store, QStringLiteral("Run")).value(0);
    QVERIFY(other);
    QVERIFY(!store.event(other->eventID)->calendar.readOnly);
    other->title = QStringLiteral("Run, later");
    QVERIFY(store.save(*other, EventStore::Span::thisEvent).ok());
}

void tst_EventStoreWrites::moveCutShortLeavesOneCopy_data()
{
    QTest::addColumn<bool>("exported");
    QTest::addColumn<int>("stopAfter"); // 0: the move runs through
    QTest::addColumn<bool>("copyStays");
    for (const bool exported : {false, true}) {
        const char *what = exported ? "one series of an export" : "a whole file";
        QTest::addRow("%s, cut short once marked", what) << exported << 1 << false;
        QTest::addRow("%s, cut short once copied", what) << exported << 2 << true;
        QTest::addRow("%s, cut short once the old went", what) << exported << 3 << true;
        QTest::addRow("%s, run through", what) << exported << 0 << true;
    }
}

// A move between calendars cut short after each of its steps, as a kill would: a newly made store shows
// the event once, and the next start's clean-up leaves it once, in one calendar, with no mark behind.
void tst_EventStoreWrites::moveCutShortLeavesOneCopy()
{
    QFETCH(bool, exported);
    QFETCH(int, stopAfter);
    QFETCH(bool, copyStays);
    const QString title = exported ? QStringLiteral("Export A") : QStringLiteral("Lunch");
    if (exported) QVERIFY(VdirFixture::write(m_work + QStringLiteral("/export.ics"), writesExport));
    EventStore store;
    std::optional<EventRecord> event = writesTitled(store, title).value(0);
    QVERIFY(event);
    event->calendar = store.calendars().value(0);
    QCOMPARE(event->calendar.title, QStringLiteral("home"));
    if (stopAfter > 0) EventStore::moveStepForTests() = [stopAfter](int step) { return step < stopAfter; };
    QCOMPARE(store.save(*event, EventStore::Span::thisEvent).ok(), stopAfter == 0);
    EventStore::moveStepForTests() = {};

    // Until the next start: one copy in view (a file of several series shows both, see MoveMarker).
    if (!exported) QCOMPARE(writesShown(title), 1);
    QCOMPARE(MoveMarker::finishAll({EventStore::mainRoot()}, 2), stopAfter == 0 ? 0 : 1);
    QCOMPARE(writesShown(title), 1);
    const EventStore after;
    const EventRecord kept = writesTitled(after, title).value(0);
    QCOMPARE(kept.calendar.title, copyStays ? QStringLiteral("home") : QStringLiteral("Work"));
    QCOMPARE(writesHidden(m_work), QStringList());
    QCOMPARE(writesHidden(m_homeFolder), QStringList());
    // The other series of the export stays where it was.
    if (exported) {
        QCOMPARE(writesTitled(after, QStringLiteral("Export B")).size(), 1);
        QCOMPARE(writesTitled(after, QStringLiteral("Export B")).value(0).calendar.title,
                 QStringLiteral("Work"));
    }
    // A second clean-up finds nothing left to do.
    QCOMPARE(MoveMarker::finishAll({EventStore::mainRoot()}, 2), 0);
}

void tst_EventStoreWrites::moveCutShortKeepsAnUpdateMadeMeanwhile_data()
{
    QTest::addColumn<bool>("exported");
    QTest::addColumn<QString>("change");
    for (const bool exported : {false, true}) {
        const char *what = exported ? "one series of an export" : "a whole file";
        QTest::addRow("%s, its old file changed before the next start", what) << exported << "before";
        QTest::addRow("%s, its old file changed as the next start takes it away", what)
            << exported << "during";
        QTest::addRow("%s, its old file and its copy changed before the next start", what)
            << exported << "both";
    }
    QTest::addRow("one series of an export, another series changed as the next start takes it out")
        << true << "other";
}

// A move between calendars cut short once its copy is written, and a sync tool's update of the old file
// before the next start finishes the move: the update stays. An update of the moved event undoes the
// move (its copy goes, as a live move refused over a changed file takes its copy away), so the event
// shows once, as updated; where the copy changed too, both stay and the log says so. An update of
// another series of an export leaves the move to finish.
void tst_EventStoreWrites::moveCutShortKeepsAnUpdateMadeMeanwhile()
{
    QFETCH(bool, exported);
    QFETCH(QString, change);
    const QString title = exported ? QStringLiteral("Export A") : QStringLiteral("Lunch");
    const QString oldPath =
        m_work + (exported ? QStringLiteral("/export.ics") : QStringLiteral("/lunch.ics"));
    if (exported) QVERIFY(VdirFixture::write(oldPath, writesExport));
    EventStore store;
    std::optional<EventRecord> event = writesTitled(store, title).value(0);
    QVERIFY(event);
    event->calendar = store.calendars().value(0);
    EventStore::moveStepForTests() = [](int step) { return step < 2; };
    QVERIFY(!store.save(*event, EventStore::Span::thisEvent).ok());
    EventStore::moveStepForTests() = {};
    QStringList copies = QDir(m_homeFolder).entryList({QStringLiteral("*.ics")}, QDir::Files);
    copies.removeOne(QStringLiteral("summit.ics"));
    QCOMPARE(copies.size(), 1);
    const QString copyPath = m_homeFolder + QLatin1Char('/') + copies.first();
    const QByteArray copy = VdirFixture::read(copyPath);

    // The sync tool's update: of the moved event, or of the export's other series.
    QByteArray theirs = VdirFixture::read(oldPath);
    const QByteArray changed = "X-CHANGED-ELSEWHERE:1\r\n";
    if (!exported)
        theirs.replace("END:VEVENT", changed + "END:VEVENT");
    else if (change == QLatin1String("other"))
        theirs.replace("SUMMARY:Export B\r\n", "SUMMARY:Export B\r\n" + changed);
    else
        theirs.replace("SUMMARY:Export A\r\n", "SUMMARY:Export A\r\n" + changed);
    QVERIFY(theirs != VdirFixture::read(oldPath));
    QByteArray copyChanged = copy;
    copyChanged.replace("END:VEVENT", "X-CHANGED-IN-THE-COPY:1\r\nEND:VEVENT");
    QVERIFY(copyChanged != copy);
    bool written = false;
    if (change == QLatin1String("during") || change == QLatin1String("other")) {
        FileSave::beforeRenameForTests() = [&](const QString &at) {
            if (at == oldPath && !std::exchange(written, true)) QVERIFY(VdirFixture::write(oldPath, theirs));
        };
    } else {
        QVERIFY(VdirFixture::write(oldPath, theirs));
        if (change == QLatin1String("both")) QVERIFY(VdirFixture::write(copyPath, copyChanged));
        written = true;
    }
    QStringList logged;
    SystemLog::setTap([&logged](const QString &line) { logged.append(line); });

    QCOMPARE(MoveMarker::finishAll({EventStore::mainRoot()}, 2), 1);
    FileSave::beforeRenameForTests() = {};
    SystemLog::setTap({});
    QVERIFY2(written, "the old file was written or removed without a last look");
    QCOMPARE(writesHidden(m_work), QStringList());
    QCOMPARE(writesHidden(m_homeFolder), QStringList());
    const EventStore after;
    QStringList shownIn;
    for (const EventRecord &r : writesTitled(after, title))
        shownIn.append(r.calendar.title);
    shownIn.sort(Qt::CaseInsensitive);
    if (change == QLatin1String("other")) {
        // The move finishes around the other series' update.
        QCOMPARE(shownIn, QStringList{QStringLiteral("home")});
        QCOMPARE(VdirFixture::read(copyPath), copy);
        const QByteArray left = VdirFixture::read(oldPath);
        QVERIFY2(left.contains("SUMMARY:Export B\r\n" + changed), left.constData());
        QVERIFY2(!left.contains("Export A"), left.constData());
        QCOMPARE(writesTitled(after, QStringLiteral("Export B")).size(), 1);
    } else if (change == QLatin1String("both")) {
        // Neither update is lost.
        QCOMPARE(shownIn, (QStringList{QStringLiteral("home"), QStringLiteral("Work")}));
        QCOMPARE(VdirFixture::read(oldPath), theirs);
        QCOMPARE(VdirFixture::read(copyPath), copyChanged);
        QCOMPARE(logged.filter(copies.first()).filter(oldPath).size(), 1);
    } else {
        QCOMPARE(shownIn, QStringList{QStringLiteral("Work")});
        QCOMPARE(VdirFixture::read(oldPath), theirs);
        QVERIFY(!QFileInfo::exists(copyPath));
    }
    QCOMPARE(MoveMarker::finishAll({EventStore::mainRoot()}, 2), 0);
}

QTEST_GUILESS_MAIN(tst_EventStoreWrites)
#include "tst_EventStoreWrites.moc"
