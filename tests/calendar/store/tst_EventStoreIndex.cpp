/*
 * Checks that an EventStore which keeps parsed files and expanded instances in memory still
 * answers as a store with nothing kept would. Most tests read a window, then change a file or the
 * window, read again, and compare the records as text with those of a second store opened on the
 * same folder with one thread. The store's counters for files parsed, expansions and instances
 * expanded are read before and after a call, and the difference shows what was worked out anew.
 * Each test row gets its own home with the fixture calendars, and its stores are local, so nothing
 * kept by one row can answer for the next.
 */
#include "calendar/store/EventStore.h"
#include "platform/SystemLog.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::VdirFixture;

namespace {
QDateTime indexBerlin(int month, int day, int hour = 0)
{
    // The zone is named here and not left to the process. The window from 1 March to 30 April,
    // used in many tests, crosses the clock change of 29 March, so its two ends have different UTC
    // offsets.
    return QDateTime(QDate(2026, month, day), QTime(hour, 0), QTimeZone("Europe/Berlin"));
}

// Keeps the store's order and its duplicates, as callers count how often a title occurs as well as
// looking for it.
QStringList indexTitles(const QList<EventRecord> &records)
{
    QStringList out;
    for (const EventRecord &r : records)
        out.append(r.title);
    return out;
}

// Every field a caller reads, as one text, so two answers compare whole.
QString indexDescribe(const EventRecord &r)
{
    // Attendees stay in the order the record has them, so two answers that list the same people in
    // another order differ. A star marks the current user.
    QStringList people;
    for (const Participant &p : r.attendees)
        people << p.name + QLatin1Char('<') + p.url + QLatin1Char('>') + QString::number(int(p.status)) +
                      (p.isCurrentUser ? QStringLiteral("*") : QString());
    // Numbers stand for the enums and flags, the digest is turned to hex because it is raw bytes,
    // and a missing time zone becomes "-" so that it differs from an empty one.
    return QStringList{r.eventID,
                       r.seriesID,
                       r.calendar.id,
                       r.calendar.title,
                       r.title,
                       r.location,
                       r.notes,
                       r.url,
                       QString::number(int(r.status)),
                       r.start.toString(Qt::ISODateWithMs),
                       r.end.toString(Qt::ISODateWithMs),
                       r.occurrenceDate.toString(Qt::ISODateWithMs),
                       QString::number(r.isAllDay),
                       QString::number(r.isDetached),
                       QString::number(r.hasRecurrence),
                       r.timeZoneID.value_or(QStringLiteral("-")),
                       r.recurrenceRule,
                       QString::fromLatin1(r.fileDigest.toHex()),
                       people.join(QLatin1Char(','))}
        .join(QLatin1Char('|'));
}

// Sets a file's modification time to `ns` nanoseconds since 1970.
bool indexSetMtime(const QString &path, qint64 ns)
{
    // Splits the count into whole seconds and the rest, as utimensat takes them: 1500000000
    // becomes 1 s and 500000000 ns. The rest must lie between 0 and 999999999, so `ns` must not be
    // negative. The first entry is the access time, the second the modification time.
    const timespec times[2] = {{time_t(ns / 1000000000), long(ns % 1000000000)},
                               {time_t(ns / 1000000000), long(ns % 1000000000)}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// The counterpart of indexSetMtime, in the same unit: a time read here and set there loses
// nothing, where whole seconds would drop the fraction. Gives -1 when the file cannot be looked
// up.
qint64 indexMtime(const QString &path)
{
    // The word `struct` is needed, since `stat` is also the name of the function called below.
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}
} // namespace

class tst_EventStoreIndex : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cachedAnswerFollowsChanges_data();
    void cachedAnswerFollowsChanges();
    void unchangedAnswerIsMadeFromMemory();
    void daysInsideAWindowAreNotExpandedAgain();
    void newWindowExpandsOnlyItsNewDays_data();
    void newWindowExpandsOnlyItsNewDays();
    void narrowedMainWindowLetsTheWiderOneGo_data();
    void narrowedMainWindowLetsTheWiderOneGo();
    void otherWindowsMakeRoomForEachOther();
    void mainWindowsStayKeptSideBySide();
    void patchedAnswerEqualsFreshRead_data();
    void patchedAnswerEqualsFreshRead();
    void parallelColdLoadEqualsOneThread();
    void unreadableFilesLoggedOnce();

private:
    // Held by pointer so that init can make a new home for each row and cleanup can drop it at a
    // set moment.
    std::unique_ptr<test::TempHome> m_home;
    QString m_root;
    QString m_work;
    // The lines logged since init, filled by the tap; unreadableFilesLoggedOnce counts them.
    QStringList m_log;
};

void tst_EventStoreIndex::initTestCase()
{
    // Runs once, before the first init. A calendar time without a zone is read in the local one,
    // so the machine's own zone must not decide the results; tzset makes the C library take up the
    // new value at once.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_EventStoreIndex::init()
{
    // The home comes first and mainRoot is asked after it, anew for each row, since a path kept
    // from the row before would lead into a home that is gone.
    m_home = std::make_unique<test::TempHome>();
    m_root = EventStore::mainRoot();
    m_work = m_root + QStringLiteral("/ann.lee@example.com/work/");
    QVERIFY(VdirFixture::install(m_root));
    m_log.clear();
    // The tap captures this object and stays set until cleanup takes it off; the log is emptied
    // before, so the row starts from nothing.
    SystemLog::setTap([this](const QString &line) { m_log.append(line); });
}

void tst_EventStoreIndex::cleanup()
{
    // The tap goes first, so nothing logged while the home is taken down reaches m_log.
    SystemLog::setTap(nullptr);
    m_home.reset();
}

void tst_EventStoreIndex::cachedAnswerFollowsChanges_data()
{
    // `gone` is a title that must no longer show and `added` one that must. An empty text means no
    // such check; the displayname row leaves both empty and is checked by a branch of its own.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("gone");
    QTest::addColumn<QString>("added");
    QTest::addRow("a file rewritten with the same size and the same modification time") << "same-size"
                                                                                        << "Run"
                                                                                        << "Ran";
    QTest::addRow("a file removed") << "remove"
                                    << "Run"
                                    << "";
    QTest::addRow("a calendar folder added with a file") << "folder"
                                                         << ""
                                                         << "Lunch";
    QTest::addRow("a file moved in by rename") << "rename"
                                               << ""
                                               << "Lunch";
    QTest::addRow("a calendar renamed through its displayname") << "displayname"
                                                                << ""
                                                                << "";
}

// The store is told nothing of the change: no rescan is asked for between the two reads. The
// second call to events, for the very same window, has to notice it by itself.
void tst_EventStoreIndex::cachedAnswerFollowsChanges()
{
    QFETCH(QString, change);
    QFETCH(QString, gone);
    QFETCH(QString, added);
    EventStore store;
    const QDateTime from = indexBerlin(3, 1), to = indexBerlin(3, 31);
    const QList<EventRecord> before = store.events(from, to);
    QVERIFY(indexTitles(before).contains(QStringLiteral("Run")));
    // The fixture has a Lunch already, so finding one afterwards proves nothing. The rows that add
    // a copy need exactly one more than this count.
    const int lunches = int(indexTitles(before).count(QStringLiteral("Lunch")));
    const QString floating = m_work + QStringLiteral("floating.ics");
    if (change == QLatin1String("same-size")) {
        // Taken before the write and put back after it. Run and Ran are equally long, so size and
        // modification time both match the old file, and a store going by those two alone would go
        // on showing Run.
        const qint64 mtime = indexMtime(floating);
        QByteArray text = VdirFixture::read(floating);
        text.replace("SUMMARY:Run", "SUMMARY:Ran");
        QVERIFY(VdirFixture::write(floating, text));
        QVERIFY(indexSetMtime(floating, mtime)); // nothing in the stamp tells the two apart
        // Makes sure the file system kept the time to the nanosecond; with a rounded one the row
        // would no longer test two equal times.
        QCOMPARE(indexMtime(floating), mtime);
    } else if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(floating));
    } else if (change == QLatin1String("folder")) {
        // The text goes in with its UID unchanged, so the event shows once more because it lies in
        // another calendar, not because it has another UID.
        QVERIFY(VdirFixture::write(m_root + QStringLiteral("/ann.lee@example.com/new/lunch.ics"),
                                   VdirFixture::lunch));
    } else if (change == QLatin1String("rename")) {
        // Written outside the calendar folder and then renamed into it, so the file appears there
        // complete, with a modification time from before the move. The UID gets a prefix because
        // the copy joins the calendar that holds the first Lunch.
        const QString temp = m_home->path() + QStringLiteral("/lunch-copy.ics");
        QVERIFY(VdirFixture::write(temp, QByteArray(VdirFixture::lunch).replace("UID:", "UID:copy-")));
        QVERIFY(QFile::rename(temp, m_work + QStringLiteral("lunch-copy.ics")));
    } else if (change == QLatin1String("displayname")) {
        // No event file is touched here: records whose own file is unchanged must still take on
        // the calendar's new title.
        QVERIFY(VdirFixture::write(m_work + QStringLiteral("displayname"), "Office"));
    }
    const QList<EventRecord> after = store.events(from, to);
    const QStringList titles = indexTitles(after);
    if (!gone.isEmpty()) QVERIFY(!titles.contains(gone));
    if (!added.isEmpty()) {
        QVERIFY(titles.contains(added));
        if (added == QLatin1String("Lunch")) QCOMPARE(int(titles.count(added)), lunches + 1);
    }
    if (change == QLatin1String("displayname")) {
        // An event ID contains the file's name after a colon, which picks out the records that
        // come from a file called lunch.ics.
        for (const EventRecord &r : after)
            if (r.eventID.contains(QStringLiteral(":lunch.ics")))
                QCOMPARE(r.calendar.title, QStringLiteral("Office"));
        // The calendar looked up by its ID must carry the same title as the records do, so the two
        // ways to reach it cannot drift apart.
        QCOMPARE(store.calendar(after.first().calendar.id)->title, after.first().calendar.title);
    }
}

void tst_EventStoreIndex::unchangedAnswerIsMadeFromMemory()
{
    EventStore store;
    const QList<EventRecord> first = store.events(indexBerlin(3, 1), indexBerlin(4, 30));
    // Both counters are noted after the first read, which has to parse and expand; from here on
    // neither may rise.
    const int parsed = store.parseCount();
    const int expanded = store.expandCount();
    const auto described = [](const QList<EventRecord> &records) {
        QStringList out;
        for (const EventRecord &r : records)
            out.append(indexDescribe(r));
        return out;
    };
    const QList<EventRecord> second = store.events(indexBerlin(3, 1), indexBerlin(4, 30));
    QVERIFY(!first.isEmpty());
    // The same records, neither parsed nor expanded again.
    QCOMPARE(store.parseCount(), parsed);
    QCOMPARE(store.expandCount(), expanded);
    QCOMPARE(described(second), described(first));
    // Another window inside it shares the parsed files and the first window's instances.
    (void)store.events(indexBerlin(3, 5), indexBerlin(3, 6));
    // The outer window is asked for again after a one-day window inside it. Had the small window
    // pushed the large one out of memory, expandCount would rise here.
    QCOMPARE(described(store.events(indexBerlin(3, 1), indexBerlin(4, 30))), described(first));
    QCOMPARE(store.parseCount(), parsed);
    QCOMPARE(store.expandCount(), expanded);
}

void tst_EventStoreIndex::daysInsideAWindowAreNotExpandedAgain()
{
    EventStore store;
    // Opens a new store at each call, so there is nothing in memory it could answer from. Its work
    // is counted on its own counters and leaves those of `store` alone.
    const auto freshRead = [](const QDateTime &from, const QDateTime &to) {
        EventStore fresh;
        fresh.setThreads(1);
        QStringList out;
        for (const EventRecord &r : fresh.events(from, to))
            out.append(indexDescribe(r));
        return out;
    };
    const auto described = [](const QList<EventRecord> &records) {
        QStringList out;
        for (const EventRecord &r : records)
            out.append(indexDescribe(r));
        return out;
    };
    (void)store.events(indexBerlin(3, 1), indexBerlin(4, 30));
    const int expanded = store.expandCount();
    QVERIFY(expanded > 0);
    // A week and a day inside the window (the grid's marks, a day's look-up): answered from the
    // window's instances, as a read of those days alone answers.
    const QList<EventRecord> week = store.events(indexBerlin(3, 2), indexBerlin(3, 9));
    QCOMPARE(described(week), freshRead(indexBerlin(3, 2), indexBerlin(3, 9)));
    // Two empty lists would compare equal, so the week must be shown to hold something.
    QVERIFY(!week.isEmpty());
    // One hour in the middle of a day, the very hour of the fixture's Lunch: the part taken out of
    // the window need not begin or end at midnight.
    QCOMPARE(described(store.events(indexBerlin(3, 5, 12), indexBerlin(3, 5, 13))),
             freshRead(indexBerlin(3, 5, 12), indexBerlin(3, 5, 13)));
    QCOMPARE(store.expandCount(), expanded);

    // A wider window (the window widened as the user pages on) is expanded once, and then answers
    // for the narrower one it took the place of.
    (void)store.events(indexBerlin(2, 1), indexBerlin(4, 30));
    const int widened = store.expandCount();
    // February was not expanded before, so the count has to rise. If it did not, the check below
    // that it stays at `widened` would say little.
    QVERIFY(widened > expanded);
    QCOMPARE(described(store.events(indexBerlin(3, 1), indexBerlin(4, 30))),
             freshRead(indexBerlin(3, 1), indexBerlin(4, 30)));
    QCOMPARE(store.expandCount(), widened);

    // A changed file inside: only it is expanded again, and the days show the change.
    const QString lunch = m_work + QStringLiteral("lunch.ics");
    QByteArray text = VdirFixture::read(lunch);
    // Fails here if the fixture's text has changed; replace would otherwise find nothing and leave
    // the file as it was.
    QVERIFY(text.contains("SUMMARY:  Lunch"));
    QVERIFY(VdirFixture::write(lunch, text.replace("SUMMARY:  Lunch", "SUMMARY:  Late lunch")));
    const QList<EventRecord> changed = store.events(indexBerlin(3, 2), indexBerlin(3, 9));
    QVERIFY(indexTitles(changed).contains(QStringLiteral("Late lunch")));
    QCOMPARE(described(changed), freshRead(indexBerlin(3, 2), indexBerlin(3, 9)));
    // Exactly one more: the one changed file is expanded, while the others in the window are taken
    // as they were.
    QCOMPARE(store.expandCount(), widened + 1);
}

void tst_EventStoreIndex::newWindowExpandsOnlyItsNewDays_data()
{
    // The rows differ in what they share with the first window: the first three contain it whole,
    // "moved on" shares 15 to 20 March, and "moved back" shares 10 to 15 March.
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    // The first window is [Mar 10, Mar 20).
    QTest::addRow("earlier days") << indexBerlin(2, 20) << indexBerlin(3, 20);
    QTest::addRow("later days") << indexBerlin(3, 10) << indexBerlin(4, 15);
    QTest::addRow("both sides") << indexBerlin(2, 20) << indexBerlin(4, 15);
    QTest::addRow("moved on") << indexBerlin(3, 15) << indexBerlin(4, 15);
    QTest::addRow("moved back") << indexBerlin(2, 20) << indexBerlin(3, 15);
}

// The night shift runs daily from 22:00 to 02:00, from 1 February for 90 days and so to 1 May.
// Every window edge used here is a midnight in that time, so a shift lies across it unless that
// day was moved. The shift of 9 March, for one, belongs both to the days before the first window
// and to the window itself, and the joined answer must hold it once.
void tst_EventStoreIndex::newWindowExpandsOnlyItsNewDays()
{
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    // Instances that reach over the first window's edges from either side, an instant on its first
    // moment, a day-long event across it, and instances moved into and out of it.
    QVERIFY(VdirFixture::write(m_work + QStringLiteral("night.ics"), R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Test//EN
BEGIN:VEVENT
UID:night
DTSTART;TZID=Europe/Berlin:20260201T220000
DTEND;TZID=Europe/Berlin:20260202T020000
RRULE:FREQ=DAILY;COUNT=90
SUMMARY:Night shift
END:VEVENT
BEGIN:VEVENT
UID:night
RECURRENCE-ID;TZID=Europe/Berlin:20260312T220000
DTSTART;TZID=Europe/Berlin:20260225T080000
DTEND;TZID=Europe/Berlin:20260225T090000
SUMMARY:Night shift (out)
END:VEVENT
BEGIN:VEVENT
UID:night
RECURRENCE-ID;TZID=Europe/Berlin:20260226T220000
DTSTART;TZID=Europe/Berlin:20260315T080000
DTEND;TZID=Europe/Berlin:20260315T090000
SUMMARY:Night shift (in)
END:VEVENT
BEGIN:VEVENT
UID:edge
DTSTART;TZID=Europe/Berlin:20260310T000000
SUMMARY:Edge
END:VEVENT
BEGIN:VEVENT
UID:retreat
DTSTART;VALUE=DATE:20260318
DTEND;VALUE=DATE:20260323
SUMMARY:Retreat
END:VEVENT
END:VCALENDAR
)"));
    const auto fresh = [](const QDateTime &a, const QDateTime &b) {
        EventStore store;
        store.setThreads(1);
        QStringList out;
        for (const EventRecord &r : store.events(a, b))
            out.append(indexDescribe(r));
        return out;
    };
    EventStore store;
    const QDateTime firstFrom = indexBerlin(3, 10), firstTo = indexBerlin(3, 20);
    (void)store.events(firstFrom, firstTo);
    const qint64 made = store.expandedInstanceCount();
    QVERIFY(made > 0);

    QStringList widened;
    for (const EventRecord &r : store.events(from, to))
        widened.append(indexDescribe(r));
    // The same answer as a read of the new window alone, every instance once and in order.
    QCOMPARE(widened, fresh(from, to));
    // More records than the first window expanded, so the answer cannot have come from that window
    // alone.
    QVERIFY(widened.size() > made);
    // Only the new days were expanded: the first window's instances of the days shared were taken.
    const QDateTime shareFrom = std::max(from, firstFrom), shareTo = std::min(to, firstTo);
    // Counts what a store with nothing kept finds in each new stretch; "both sides" adds up two of
    // them. An instance lying across the edge counts here too, although the first window has it
    // already.
    const qint64 newDays = (from < shareFrom ? fresh(from, shareFrom).size() : 0) +
                           (shareTo < to ? fresh(shareTo, to).size() : 0);
    QCOMPARE(store.expandedInstanceCount() - made, newDays);
    // The first window's days answer as before.
    QStringList first;
    // In the "moved on" and "moved back" rows the new window covers only a part of the first one,
    // so this answer has to be right whether or not the rest was let go.
    for (const EventRecord &r : store.events(firstFrom, firstTo))
        first.append(indexDescribe(r));
    QCOMPARE(first, fresh(firstFrom, firstTo));

    // A change after the widening is read as ever.
    const QString night = m_work + QStringLiteral("night.ics");
    QByteArray text = VdirFixture::read(night);
    // The line end is part of the text looked for, so the two moved instances, whose titles go on
    // with "(out)" and "(in)", keep their names. It matches because the file was written above
    // with bare newlines.
    QVERIFY(VdirFixture::write(night, text.replace("SUMMARY:Night shift\n", "SUMMARY:Late shift\n")));
    widened.clear();
    for (const EventRecord &r : store.events(from, to))
        widened.append(indexDescribe(r));
    QCOMPARE(widened, fresh(from, to));
    QVERIFY(widened.join(QString()).contains(QStringLiteral("Late shift")));
}

namespace {
// A daily series across the first half of 2026, so every window below holds instances.
bool indexWriteDaily(const QString &path)
{
    // The 200th day of the year is 19 July, past the end of the latest window read. Each instance
    // lies within one day, so none of this series reaches over a window's midnight edge and is
    // counted on both sides.
    return VdirFixture::write(path, R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Test//EN
BEGIN:VEVENT
UID:standup
DTSTART;TZID=Europe/Berlin:20260101T093000
DTEND;TZID=Europe/Berlin:20260101T094500
RRULE:FREQ=DAILY;COUNT=200
SUMMARY:Standup
END:VEVENT
END:VCALENDAR
)");
}

// The yardstick for the window tests below: a new store at each call, with one thread and nothing
// kept from earlier reads.
QStringList indexFreshRead(const QDateTime &from, const QDateTime &to)
{
    EventStore fresh;
    fresh.setThreads(1);
    QStringList out;
    for (const EventRecord &r : fresh.events(from, to))
        out.append(indexDescribe(r));
    return out;
}
} // namespace

void tst_EventStoreIndex::narrowedMainWindowLetsTheWiderOneGo_data()
{
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    // The first main window is [Feb 1, Jun 1).
    QTest::addRow("start cut") << indexBerlin(3, 15) << indexBerlin(6, 1);
    QTest::addRow("end cut") << indexBerlin(2, 1) << indexBerlin(4, 20);
    QTest::addRow("both cut") << indexBerlin(3, 1) << indexBerlin(5, 1);
}

void tst_EventStoreIndex::narrowedMainWindowLetsTheWiderOneGo()
{
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QVERIFY(indexWriteDaily(m_work + QStringLiteral("standup.ics")));
    EventStore store;
    const QDateTime wideFrom = indexBerlin(2, 1), wideTo = indexBerlin(6, 1);
    // Naming the main window comes before reading it; the read of the same range then fills it.
    store.setMainWindow(wideFrom, wideTo);
    (void)store.events(wideFrom, wideTo);
    const qint64 made = store.expandedInstanceCount();
    QVERIFY(made > 0);

    // The window narrows: its days come from the wider window's instances, nothing is expanded.
    store.setMainWindow(from, to);
    QStringList narrowed;
    for (const EventRecord &r : store.events(from, to))
        narrowed.append(indexDescribe(r));
    QCOMPARE(narrowed, indexFreshRead(from, to));
    // The same total as after the wide read: narrowing costs no expansion in any of the rows.
    QCOMPARE(store.expandedInstanceCount(), made);

    // The wider window is gone: reading it again expands the days the narrowed one left, and only those.
    const qint64 before = store.expandedInstanceCount();
    QStringList wide;
    for (const EventRecord &r : store.events(wideFrom, wideTo))
        wide.append(indexDescribe(r));
    QCOMPARE(wide, indexFreshRead(wideFrom, wideTo));
    // The parts of the wide window that the narrow one lacks. For "both cut" these are [1
    // February, 1 March) and [1 May, 1 June); in the other rows one side is equal, and its
    // comparison leaves it out.
    const qint64 leftDays = (wideFrom < from ? indexFreshRead(wideFrom, from).size() : 0) +
                            (to < wideTo ? indexFreshRead(to, wideTo).size() : 0);
    QVERIFY(leftDays > 0);
    QCOMPARE(store.expandedInstanceCount() - before, leftDays);
    // The main window answers from its own instances still.
    const qint64 after = store.expandedInstanceCount();
    // The size is enough here, as the records were compared above; the point is that the counter
    // stands still after the wider read.
    QCOMPARE(store.events(from, to).size(), narrowed.size());
    QCOMPARE(store.expandedInstanceCount(), after);
}

void tst_EventStoreIndex::otherWindowsMakeRoomForEachOther()
{
    QVERIFY(indexWriteDaily(m_work + QStringLiteral("standup.ics")));
    EventStore store;
    const QDateTime mainFrom = indexBerlin(3, 1), mainTo = indexBerlin(5, 1);
    store.setMainWindow(mainFrom, mainTo);
    (void)store.events(mainFrom, mainTo);
    // Two ranges outside the main window (a grid's months before and after it), one after the other.
    const QDateTime aFrom = indexBerlin(1, 5), aTo = indexBerlin(2, 1);
    const QDateTime bFrom = indexBerlin(5, 10), bTo = indexBerlin(6, 20);
    QCOMPARE(store.events(aFrom, aTo).size(), indexFreshRead(aFrom, aTo).size());
    QCOMPARE(store.events(bFrom, bTo).size(), indexFreshRead(bFrom, bTo).size());
    // The first one made room for the second: asked again, its days are expanded again.
    qint64 before = store.expandedInstanceCount();
    QStringList again;
    for (const EventRecord &r : store.events(aFrom, aTo))
        again.append(indexDescribe(r));
    QCOMPARE(again, indexFreshRead(aFrom, aTo));
    QVERIFY(!again.isEmpty());
    // Equal to the whole answer, so not one instance of the first range was still kept.
    QCOMPARE(store.expandedInstanceCount() - before, qint64(again.size()));
    // The main window stays through both, and a range inside it is a part of it.
    before = store.expandedInstanceCount();
    (void)store.events(mainFrom, mainTo);
    QCOMPARE(store.events(indexBerlin(3, 2), indexBerlin(3, 9)).size(),
             indexFreshRead(indexBerlin(3, 2), indexBerlin(3, 9)).size());
    QCOMPARE(store.expandedInstanceCount(), before);
}

void tst_EventStoreIndex::mainWindowsStayKeptSideBySide()
{
    QVERIFY(indexWriteDaily(m_work + QStringLiteral("standup.ics")));
    EventStore store;
    // The calendar store's spans: today's days, and a page apart from them.
    const QDateTime todayFrom = indexBerlin(1, 5), todayTo = indexBerlin(2, 20);
    const QDateTime pageFrom = indexBerlin(4, 1), pageTo = indexBerlin(5, 15);
    // Names both spans in one call, before either is read. The other ranges read afterwards lie
    // outside both.
    store.setMainWindows({{todayFrom, todayTo}, {pageFrom, pageTo}});
    (void)store.events(todayFrom, todayTo);
    (void)store.events(pageFrom, pageTo);
    // Other ranges come and go between the loads (a grid's marks, a search): both spans stay expanded.
    (void)store.events(indexBerlin(2, 25), indexBerlin(3, 20));
    (void)store.events(indexBerlin(7, 1), indexBerlin(7, 15));
    qint64 before = store.expandedInstanceCount();
    QCOMPARE(store.events(todayFrom, todayTo).size(), indexFreshRead(todayFrom, todayTo).size());
    QCOMPARE(store.events(pageFrom, pageTo).size(), indexFreshRead(pageFrom, pageTo).size());
    QCOMPARE(store.expandedInstanceCount(), before);

    // The view pages on: once the spans named now are read, the old page's days are let go, and asked
    // for again they are expanded again, all of them.
    const QDateTime nextFrom = indexBerlin(5, 15), nextTo = indexBerlin(7, 1);
    store.setMainWindows({{todayFrom, todayTo}, {nextFrom, nextTo}});
    (void)store.events(todayFrom, todayTo);
    (void)store.events(nextFrom, nextTo);
    before = store.expandedInstanceCount();
    QStringList again;
    for (const EventRecord &r : store.events(pageFrom, pageTo))
        again.append(indexDescribe(r));
    QCOMPARE(again, indexFreshRead(pageFrom, pageTo));
    QVERIFY(!again.isEmpty());
    // As many expanded as answered: the old page was let go as a whole and not in part.
    QCOMPARE(store.expandedInstanceCount() - before, qint64(again.size()));
    // Today's span stayed through it all.
    before = store.expandedInstanceCount();
    QCOMPARE(store.events(todayFrom, todayTo).size(), indexFreshRead(todayFrom, todayTo).size());
    QCOMPARE(store.expandedInstanceCount(), before);
}

void tst_EventStoreIndex::patchedAnswerEqualsFreshRead_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("held");     // the caller still holds the answer before the change
    QTest::addColumn<bool>("onlyWork"); // the answer for the Work calendar alone
    QTest::addRow("a one-off retitled") << "retitle" << false << false;
    QTest::addRow("a one-off moved onto another event's start") << "move" << true << false;
    QTest::addRow("a series shortened") << "shorten" << false << true;
    QTest::addRow("a series removed") << "remove" << true << true;
    QTest::addRow("a file added at another event's start") << "add" << false << false;
    QTest::addRow("a file now holding two series") << "split" << true << false;
    // Touches lunch.ics and standup.ics in Work and adds tie.ics in the other calendar, yet asks
    // for Work alone, so the new file must not show in the answer.
    QTest::addRow("three files in two calendars") << "several" << false << true;
}

void tst_EventStoreIndex::patchedAnswerEqualsFreshRead()
{
    QFETCH(QString, change);
    QFETCH(bool, held);
    QFETCH(bool, onlyWork);
    const QDateTime from = indexBerlin(3, 1), to = indexBerlin(4, 30);
    EventStore store;
    QStringList ids;
    if (onlyWork) {
        for (const CalendarRef &c : store.calendars())
            if (c.title == QLatin1String("Work")) ids.append(c.id);
        // Without this check a renamed fixture calendar would leave the list empty, and the row
        // would quietly ask a different question.
        QCOMPARE(ids.size(), 1);
    }
    QList<EventRecord> before = store.events(from, to, ids);
    QStringList described;
    for (const EventRecord &r : before)
        described.append(indexDescribe(r));
    // Rows that do not hold the answer let go of it before the change, leaving the store to work
    // on a list no caller shares. The text made above stays as the record of what it was.
    if (!held) before.clear();

    const QString lunch = m_work + QStringLiteral("lunch.ics");
    const QString standup = m_work + QStringLiteral("standup.ics");
    const QByteArray lunchText = VdirFixture::read(lunch);
    // Here `from` and `to` are texts and hide the window's dates. A failed check leaves only the
    // lambda, but the test is marked as failed all the same.
    const auto edit = [](const QString &path, const QByteArray &from, const QByteArray &to) {
        QByteArray text = VdirFixture::read(path);
        QVERIFY(text.contains(from));
        QVERIFY(VdirFixture::write(path, text.replace(from, to)));
    };
    if (change == QLatin1String("retitle") || change == QLatin1String("several"))
        edit(lunch, "SUMMARY:  Lunch", "SUMMARY:  Late lunch");
    // Gives the event the start of another one. With equal starts the order between them is what
    // is tested: the patched list must settle it as a fresh read does.
    if (change == QLatin1String("move"))
        edit(lunch, "DTSTART;TZID=Europe/Berlin:20260305T120000\nDTEND;TZID=Europe/Berlin:20260305T130000",
             "DTSTART;TZID=Europe/Berlin:20260302T090000\nDTEND;TZID=Europe/Berlin:20260302T093000");
    if (change == QLatin1String("shorten")) edit(standup, "COUNT=6", "COUNT=3");
    if (change == QLatin1String("remove") || change == QLatin1String("several"))
        QVERIFY(QFile::remove(standup));
    // Built from the text read before any edit, so in the "several" row it keeps the old title
    // while lunch.ics has the new one. Its own UID sets it apart from the event it was copied
    // from.
    if (change == QLatin1String("add") || change == QLatin1String("several"))
        QVERIFY(VdirFixture::write(m_root + QStringLiteral("/ann.lee@example.com/home/tie.ics"),
                                   QByteArray(lunchText).replace("UID:lunch-1", "UID:tie")));
    if (change == QLatin1String("split")) {
        const QByteArray second = VdirFixture::read(m_root + QStringLiteral("/shared/team/review.ics"));
        const qsizetype begin = second.indexOf("BEGIN:VEVENT");
        // 10 is the length of END:VEVENT, so the block ends right after that word and without its
        // line end, which is why a newline is put in again below. If the word were missing,
        // indexOf would give -1 and `end` would be 9, which the next check is there to catch.
        const qsizetype end = second.indexOf("END:VEVENT") + 10;
        QVERIFY(begin > 0 && end > begin);
        QByteArray text = lunchText;
        QVERIFY(VdirFixture::write(
            lunch, text.replace("END:VCALENDAR", second.mid(begin, end - begin) + "\nEND:VCALENDAR")));
    }

    // At most two files may be parsed after this: even "several", which touches three, removes one
    // of them and leaves only lunch.ics and tie.ics to read.
    const int parsed = store.parseCount();
    const QList<EventRecord> after = store.events(from, to, ids);
    // Only the changed files are read again.
    QVERIFY(store.parseCount() - parsed <= 2);
    EventStore fresh;
    fresh.setThreads(1);
    const QList<EventRecord> expected = fresh.events(from, to, ids);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(after.size(), expected.size());
    // Compared place by place, so a right set of records in a wrong order fails too.
    for (qsizetype i = 0; i < after.size(); ++i)
        QCOMPARE(indexDescribe(after[i]), indexDescribe(expected[i]));
    // What the caller held is as it was.
    if (held) {
        // The held list must not change under its owner when the store patches its own answer.
        QCOMPARE(before.size(), qsizetype(described.size()));
        for (qsizetype i = 0; i < before.size(); ++i)
            QCOMPARE(indexDescribe(before[i]), described[i]);
    }
    // And the patched window is the one kept: read again, it is made from memory, the same.
    const int expanded = store.expandCount();
    const QList<EventRecord> again = store.events(from, to, ids);
    QCOMPARE(store.expandCount(), expanded);
    QCOMPARE(again.size(), after.size());
    for (qsizetype i = 0; i < again.size(); ++i)
        QCOMPARE(indexDescribe(again[i]), indexDescribe(after[i]));
}

void tst_EventStoreIndex::parallelColdLoadEqualsOneThread()
{
    // Enough files that the pool splits them: weekly series with a moved instance, and one-offs,
    // spread over the fixture's calendars.
    const QStringList folders{m_work, m_root + QStringLiteral("/ann.lee@example.com/home/")};
    // Makes 480 files. The series and the one-off with the same number go into opposite calendars,
    // so each folder gets a mix of both.
    for (int i = 0; i < 240; ++i) {
        QByteArray text = VdirFixture::standup;
        // Replaces every occurrence, so the moved instance keeps the UID of its series, while no
        // two series share one.
        text.replace("standup@example.com", QByteArray("standup-") + QByteArray::number(i) + "@example.com");
        text.replace("SUMMARY:Standup", "SUMMARY:Standup " + QByteArray::number(i % 7));
        QVERIFY(VdirFixture::write(folders[i % 2] + QStringLiteral("s%1.ics").arg(i), text));
        QVERIFY(
            VdirFixture::write(folders[(i + 1) % 2] + QStringLiteral("o%1.ics").arg(i),
                               QByteArray(VdirFixture::lunch)
                                   .replace("UID:", "UID:o" + QByteArray::number(i) + "-")
                                   .replace("SUMMARY:Lunch", "SUMMARY:Lunch " + QByteArray::number(i % 5))));
    }
    EventStore oneThread;
    oneThread.setThreads(1);
    EventStore pooled;
    // A fixed number, so that the pool is used in the same way whatever the machine offers.
    pooled.setThreads(8);
    const QList<EventRecord> a = oneThread.events(indexBerlin(3, 1), indexBerlin(4, 30));
    const QList<EventRecord> b = pooled.events(indexBerlin(3, 1), indexBerlin(4, 30));
    // The 240 one-offs alone would fall well short of this, so the series must have been expanded
    // for the comparison to count.
    QVERIFY(a.size() > 1000);
    QCOMPARE(b.size(), a.size());
    // Threads may finish in any order, but the records must come out in the order the single
    // thread gives.
    for (qsizetype i = 0; i < a.size(); ++i)
        QCOMPARE(indexDescribe(b[i]), indexDescribe(a[i]));
}

void tst_EventStoreIndex::unreadableFilesLoggedOnce()
{
    // A link to itself cannot be opened by anyone, root included.
    QVERIFY(QFile::link(QStringLiteral("loop.ics"), m_work + QStringLiteral("loop.ics")));
    // Root may open a file whatever its permissions, so the locked file is made only for other
    // users and the number expected below follows the same test.
    if (::getuid() != 0) {
        QVERIFY(VdirFixture::write(m_work + QStringLiteral("locked.ics"), VdirFixture::lunch));
        QVERIFY(QFile::setPermissions(m_work + QStringLiteral("locked.ics"), QFileDevice::Permissions{}));
    }
    const int expected = ::getuid() != 0 ? 2 : 1;
    EventStore store;
    const QList<EventRecord> all = store.events(indexBerlin(3, 1), indexBerlin(4, 30));
    QVERIFY(indexTitles(all).contains(QStringLiteral("Run"))); // the rest loads
    (void)store.events(indexBerlin(3, 2), indexBerlin(4, 30));
    (void)store.events(indexBerlin(3, 1), indexBerlin(4, 30));
    // Still the number of files after three reads, not the number of failed attempts.
    QCOMPARE(store.unreadableCount(), expected);
    QStringList lines;
    for (const QString &line : std::as_const(m_log))
        if (line.contains(QStringLiteral("cannot read the calendar file"))) lines << line;
    QCOMPARE(lines.size(), expected);
    QVERIFY(lines.first().contains(QStringLiteral("/work/")));
    // Made readable again, it counts no more.
    QVERIFY(QFile::remove(m_work + QStringLiteral("loop.ics")));
    // Removing a file needs write access to its folder, not to the file, so the locked one can go
    // as it is.
    if (::getuid() != 0) QVERIFY(QFile::remove(m_work + QStringLiteral("locked.ics")));
    (void)store.events(indexBerlin(3, 1), indexBerlin(4, 30));
    // Falls back to nothing once the files are gone: the count tells how things stand at the
    // latest read and is not a running total.
    QCOMPARE(store.unreadableCount(), 0);
}

// Runs the slots under an application object without a GUI, so no display is needed. The moc
// output is included below because the class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(tst_EventStoreIndex)
#include "tst_EventStoreIndex.moc"
