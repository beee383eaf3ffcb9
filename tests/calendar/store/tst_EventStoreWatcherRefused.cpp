// The event store's watcher once inotify refuses it, as it does when a person's other programs have
// used up the user's instances (128 by default) or watches: every way a file changes is still told
// with `changed`, and the reads that follow show it, while the main thread looks at no more than the few
// files it is told of, and is not woken by a look that found nothing. fanotify tells of the changes where
// it is let (the rows that allow it set the stamps' looks ten minutes apart, after a first look that may
// not run at all: only fanotify can have told them); the rows that refuse it too follow the stamps.
// Runs with the refusal preloaded (support/inotify-refusal, set by its CTest entry), which counts every
// look at a calendar file's stamp by whether the main thread made it: a walk of the tree on the main
// thread, at once or a folder at a time, shows there whatever its timing, and the looks elsewhere count
// the rounds of the watcher's sweep.
#include "calendar/store/EventStore.h"
#include "calendar/store/EventStoreWatcher.h"
#include "platform/Defaults.h"
#include "platform/FileStamp.h"
#include "platform/PathWatch.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::VdirFixture;

namespace {
constexpr int refusedCalendars = 8;
constexpr int refusedFilesPerCalendar = 300;
constexpr int refusedFiles = refusedCalendars * refusedFilesPerCalendar;
// Looks at calendar files the main thread may make in a row: the files it is told of and the event it
// asks for, each a few times. A walk of one calendar's files is past it.
constexpr long refusedMainLooksMax = refusedFilesPerCalendar / 10;
// `changed` signals a row waits through before the change shows (each within `mustComeMs`).
constexpr int refusedToldMax = 20;
// The stamps' interval in the rows fanotify tells: no look after the first comes within a row.
constexpr int refusedUnlookedMs = 10 * 60 * 1000;

using RefusalCount = long (*)();
using LookCount = long (*)(int onMainThread);

const QDateTime refusedBase(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

QByteArray refusedEvent(const QString &uid, const QString &title, const QDateTime &start)
{
    const QString stamp = QStringLiteral("yyyyMMdd'T'HHmmss'Z'");
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\n"
                          "UID:%1\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:%2\r\nDTEND:%3\r\nSUMMARY:%4\r\n"
                          "END:VEVENT\r\nEND:VCALENDAR\r\n")
        .arg(uid, start.toString(stamp), start.addSecs(3600).toString(stamp), title)
        .toUtf8();
}

// Runs `work` on a thread of its own and waits for it: the loader's reads, and another program's writes.
template <typename Work> void refusedElsewhere(Work work)
{
    std::thread thread(work);
    thread.join();
}

// Counts what wakes the main thread for a watcher: a timer fired there, or a call handed to a watcher.
class RefusedWakes : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (event->type() == QEvent::Timer ||
            (event->type() == QEvent::MetaCall &&
             (qobject_cast<EventStoreWatcher *>(receiver) || qobject_cast<PathWatch *>(receiver))))
            ++count;
        return false;
    }
};
} // namespace

class tst_EventStoreWatcherRefused : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void changeIsTold_data();
    void changeIsTold();
    void idleLooksLeaveMainThreadAsleep();

private:
    [[nodiscard]] QString calendarFolder(int calendar) const;
    [[nodiscard]] QString file(int calendar, int index) const;
    [[nodiscard]] QStringList titles(const EventStore &store) const;

    std::unique_ptr<test::TempHome> m_home;
    RefusalCount m_refusals = nullptr;
    LookCount m_looks = nullptr;
};

void tst_EventStoreWatcherRefused::initTestCase()
{
    m_refusals = reinterpret_cast<RefusalCount>(dlsym(RTLD_DEFAULT, "tessel_inotify_refusals"));
    m_looks = reinterpret_cast<LookCount>(dlsym(RTLD_DEFAULT, "tessel_calendar_file_looks"));
    QVERIFY2(m_refusals && m_looks,
             "runs with LD_PRELOAD=" TESSEL_INOTIFY_REFUSAL " (its CTest entry sets it)");
}

void tst_EventStoreWatcherRefused::init()
{
    m_home = std::make_unique<test::TempHome>();
    // Eight calendars of 300 one-hour events each, all in the weeks the rows read.
    for (int c = 0; c < refusedCalendars; ++c)
        for (int i = 0; i < refusedFilesPerCalendar; ++i)
            QVERIFY(VdirFixture::write(
                file(c, i), refusedEvent(QStringLiteral("e%1-%2").arg(c).arg(i),
                                         QStringLiteral("Event %1-%2").arg(c).arg(i, 3, 10, QLatin1Char('0')),
                                         refusedBase.addSecs(3600 * qint64(i)))));
}

void tst_EventStoreWatcherRefused::cleanup()
{
    m_home.reset();
    qunsetenv("TESSEL_INOTIFY_REFUSES");
    qunsetenv("TESSEL_FANOTIFY_REFUSES");
}

QString tst_EventStoreWatcherRefused::calendarFolder(int calendar) const
{
    return EventStore::mainRoot() + QStringLiteral("/ann@example.com/cal%1").arg(calendar);
}

QString tst_EventStoreWatcherRefused::file(int calendar, int index) const
{
    return calendarFolder(calendar) + QStringLiteral("/e%1.ics").arg(index, 3, 10, QLatin1Char('0'));
}

QStringList tst_EventStoreWatcherRefused::titles(const EventStore &store) const
{
    QStringList out;
    refusedElsewhere([&] {
        for (const EventRecord &event : store.events(refusedBase.addDays(-1), refusedBase.addDays(20)))
            out.append(event.title);
    });
    return out;
}

void tst_EventStoreWatcherRefused::changeIsTold_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<bool>("fanotify"); // let, or refused too
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("shows");  // a title the reads show once the change is seen
    QTest::addColumn<QString>("hidden"); // a title they no longer show
    const auto row = [](const char *name, const char *refused, bool fanotify, const char *how,
                        const char *shows, const char *hidden) {
        QTest::addRow("%s", name) << QString::fromLatin1(refused) << fanotify << QString::fromLatin1(how)
                                  << QString::fromLatin1(shows) << QString::fromLatin1(hidden);
    };
    row("no instance, stamps: a file replaced by a rename", "instances", false, "rename", "Renamed 3-042",
        "Event 3-042");
    row("no instance, stamps: a file written in place", "instances", false, "inplace", "Edited 3-042",
        "Event 3-042");
    row("no instance, stamps: a new file", "instances", false, "new", "Added", "");
    row("no instance, stamps: a file removed", "instances", false, "delete", "", "Event 3-042");
    row("no instance, stamps: a new calendar", "instances", false, "calendar", "In a new calendar", "");
    row("no instance, stamps: an event saved by the store", "instances", false, "save", "Saved 3-042",
        "Event 3-042");
    row("no watch, stamps: a file replaced by a rename", "watches", false, "rename", "Renamed 3-042",
        "Event 3-042");
    row("no watch, stamps: a file written in place", "watches", false, "inplace", "Edited 3-042",
        "Event 3-042");
    row("no instance, fanotify: a file written in place, its times put back", "instances", true, "kept",
        "Edited 3-042", "Event 3-042");
    row("no instance, fanotify: a new file", "instances", true, "new", "Added", "");
    row("no instance, fanotify: a file removed", "instances", true, "delete", "", "Event 3-042");
    row("no instance, fanotify: a new calendar", "instances", true, "calendar", "In a new calendar", "");
    row("no instance, fanotify: a file replaced by a rename", "instances", true, "rename", "Renamed 3-042",
        "Event 3-042");
    row("no instance, fanotify: an event saved by the store", "instances", true, "save", "Saved 3-042",
        "Event 3-042");
    row("no watch, fanotify: a file written in place, its times put back", "watches", true, "kept",
        "Edited 3-042", "Event 3-042");
    row("no watch, fanotify: a new calendar", "watches", true, "calendar", "In a new calendar", "");
}

void tst_EventStoreWatcherRefused::changeIsTold()
{
    QFETCH(QString, refused);
    QFETCH(bool, fanotify);
    QFETCH(QString, how);
    QFETCH(QString, shows);
    QFETCH(QString, hidden);
    qputenv("TESSEL_INOTIFY_REFUSES", refused.toUtf8());
    qputenv("TESSEL_FANOTIFY_REFUSES", fanotify ? "0" : "1");
    const long refusalsBefore = m_refusals();
    const long mainLooksBefore = m_looks(1);

    EventStore store;
    store.setDebounceMs(50);
    store.setPollMs(fanotify ? refusedUnlookedMs : 100);
    QSignalSpy spy(&store, &EventStore::changed);
    // The window's first read, on a worker as the calendar's loader reads.
    const QStringList before = titles(store);
    QCOMPARE(before.size(), refusedFiles);
    QVERIFY2(m_refusals() > refusalsBefore, "inotify was not refused");
    const auto *watcher = store.findChild<EventStoreWatcher *>();
    QVERIFY(watcher);
    QCOMPARE(watcher->polls(), !fanotify);
    // What the main thread asks of the store: the calendars, and an event's card.
    QCOMPARE(store.calendars().size(), refusedCalendars);
    const QString cardID = store.calendars().value(5).id + QStringLiteral(":e007.ics");
    QVERIFY(store.event(cardID));

    // The change, by another program on a thread of its own (its looks are not the main thread's), or by
    // the store itself on the main thread, as the window saves.
    const QString path = file(3, 42);
    if (how == QLatin1String("save")) {
        std::optional<EventRecord> event =
            store.event(store.calendars().value(3).id + QStringLiteral(":e042.ics"));
        QVERIFY(event);
        event->title = shows;
        QVERIFY(store.save(*event, EventStore::Span::thisEvent).ok());
    } else {
        bool done = false;
        refusedElsewhere([&] {
            if (how == QLatin1String("rename")) {
                const QString written = path + QStringLiteral(".part");
                done =
                    VdirFixture::write(written, refusedEvent(QStringLiteral("e3-42"), shows, refusedBase)) &&
                    ::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()) ==
                        0;
            } else if (how == QLatin1String("inplace") || how == QLatin1String("kept")) {
                // The same length, so that only the file's times tell of it: its folder's stay as they were.
                // "kept" puts the file's times back too, as a copy that keeps them does.
                struct stat before
                {
                };
                QFile f(path);
                QByteArray text = VdirFixture::read(path);
                text.replace("Event 3-042", shows.toUtf8());
                done = ::stat(QFile::encodeName(path).constData(), &before) == 0 &&
                       f.open(QIODevice::ReadWrite) && f.write(text) == text.size();
                f.close();
                const timespec times[2] = {before.st_atim, before.st_mtim};
                if (how == QLatin1String("kept"))
                    done = done && ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
            } else if (how == QLatin1String("new")) {
                done = VdirFixture::write(calendarFolder(1) + QStringLiteral("/added.ics"),
                                          refusedEvent(QStringLiteral("added"), shows, refusedBase));
            } else if (how == QLatin1String("delete")) {
                done = QFile::remove(path);
            } else {
                done = VdirFixture::write(EventStore::mainRoot() +
                                              QStringLiteral("/ann@example.com/later/one.ics"),
                                          refusedEvent(QStringLiteral("later"), shows, refusedBase));
            }
        });
        QVERIFY(done);
    }

    // Each `changed` brings a read, as the calendar's store reloads on it, until the change shows.
    bool seen = false;
    for (int told = 0; !seen && told < refusedToldMax; ++told) {
        QVERIFY2(!spy.isEmpty() || spy.wait(tessel::test::mustComeMs), "the change was never told");
        spy.clear();
        const QStringList now = titles(store);
        seen = (shows.isEmpty() || now.contains(shows)) && (hidden.isEmpty() || !now.contains(hidden));
        QVERIFY(store.event(cardID));
        QVERIFY(!store.calendars().isEmpty());
    }
    QVERIFY2(seen, "the reads after each `changed` never showed the change");
    QCOMPARE(watcher->polls(), !fanotify);
    const long mainLooks = m_looks(1) - mainLooksBefore;
    QVERIFY2(mainLooks <= refusedMainLooksMax,
             qPrintable(QStringLiteral("the main thread looked at %1 calendar files").arg(mainLooks)));
}

// Looks that find nothing, over every file's stamp twice, bring the main thread no timer and no call: the
// looks run on a thread of their own, which tells a watcher only of a change.
void tst_EventStoreWatcherRefused::idleLooksLeaveMainThreadAsleep()
{
    qputenv("TESSEL_INOTIFY_REFUSES", "instances");
    qputenv("TESSEL_FANOTIFY_REFUSES", "1");
    // The settings' watch is made, and every stamp is past the file system's tick before the first look,
    // so that no look finds one settling.
    Defaults::standard();
    const qint64 written = FileStamp::nowNs();
    QTRY_VERIFY(FileStamp::nowNs() > written + 2000000000LL);

    EventStore store;
    store.setDebounceMs(50);
    store.setPollMs(100);
    QSignalSpy spy(&store, &EventStore::changed);
    QCOMPARE(titles(store).size(), refusedFiles);
    // The first look took the stamps, and said so once.
    QVERIFY(!spy.isEmpty() || spy.wait(tessel::test::mustComeMs));
    QCOMPARE(spy.size(), 1);

    RefusedWakes wakes;
    QCoreApplication::instance()->installEventFilter(&wakes);
    const long from = m_looks(0);
    QTRY_VERIFY(m_looks(0) >= from + 2 * refusedFiles);
    QCoreApplication::instance()->removeEventFilter(&wakes);
    QCOMPARE(wakes.count, 0);
    QCOMPARE(spy.size(), 1);
}

QTEST_GUILESS_MAIN(tst_EventStoreWatcherRefused)
#include "tst_EventStoreWatcherRefused.moc"
