/*
 * Runs a CalendarStore against a throwaway home folder and checks its access states, its loads,
 * the preferences it keeps and how it behaves while its worker is busy. A test first puts calendar
 * files, overrides or preferences in place, then makes a store, because the store reads access and
 * works out its window as it is made. Loads over real files come back through the event loop, so
 * tests wait for them with QTRY macros or signal spies; what is checked without a wait has to hold
 * as soon as the call returns. The clock, the access override and the sample calendar's switch are
 * shared by the whole process, so cleanup puts them back.
 */
#include "calendar/look/CalendarColors.h"
#include "calendar/rules/CombineIdentical.h"
#include "calendar/settings/Diagnostics.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CloudFill.h"
#include "calendar/store/EventStore.h"
#include "calendar/store/FixtureCalendar.h"
#include "kits/diagnostics/Usage.h"
#include "kits/feedback/Feedback.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/NetworkPath.h"
#include "platform/RegularFile.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <ctime>
#include <unistd.h>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// Lets a test flip the network state by hand, by making setSatisfied callable from outside the
// class.
class FakePath : public NetworkPath
{
public:
    using NetworkPath::NetworkPath;
    using NetworkPath::setSatisfied;
};

QDateTime berlin(int y, int m, int d, int h = 0)
{
    // The zone is named, so the instant does not depend on the machine: 4 March 2026 at 9 is 08:00
    // UTC, while midnight on 1 April, in summer time, is 22:00 UTC the day before.
    return QDateTime(QDate(y, m, d), QTime(h, 0), QTimeZone("Europe/Berlin"));
}
} // namespace

class tst_CalendarStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void creationWindow();
    void fullAtCreationLoads();
    // QtTest pairs this with the slot of the same name without "_data" and runs that slot once per
    // row, with init and cleanup around each run.
    void refusalEmptiesAndRecordsOnce_data();
    void refusalEmptiesAndRecordsOnce();
    void requestCreatesRoot();
    void failedRequest();
    void noticesDebounced();
    void hiddenAssignment();
    void showDeclinedAssignment();
    void syncPrefs();
    void fixtureAccess();
    void offline();
    void lookUpsDoNotWaitForARunningRead();
    void aBurstOfPagesReadsOnlyTheLastWindow();

private:
    std::unique_ptr<CalendarStore> makeStore(const QDateTime &now = berlin(2026, 3, 4, 9));
    std::unique_ptr<test::TempHome> m_home;
    // The store gets this as a bare pointer, so it has to outlive the store. It does, since stores
    // are locals of the test functions and are gone before cleanup resets it.
    std::unique_ptr<CloudFill> m_cloud;
    // Belongs to the store made last and dies with it, so use it only while that store is alive. A
    // second makeStore points it at the newer store's path.
    FakePath *m_path = nullptr;
};

void tst_CalendarStore::initTestCase()
{
    // tzset makes the C library read TZ again, so local times are Berlin's, the zone the expected
    // dates are built in.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_CalendarStore::init()
{
    // The new home is built before the assignment drops an old one; cleanup has already emptied
    // the pointer, so two homes do not overlap.
    m_home = std::make_unique<test::TempHome>();
    m_cloud = std::make_unique<CloudFill>();
    // The recorded calls are kept for the whole process. Without this, a test that expects exactly
    // one call would also count those of the tests before it.
    Feedback::clearRecorded();
}

// QtTest calls this after a failed test too, so an override set by a test that returned early does
// not leak into the next one.
void tst_CalendarStore::cleanup()
{
    Clock::setForTests({});
    EventStore::setAccessOverride(std::nullopt);
    FixtureCalendar::overrideOn(std::nullopt);
    m_cloud.reset();
    m_home.reset();
}

// Gives back a store that owns its network path and borrows the test's cloud rows. The clock stays
// at `now` after this returns, until cleanup or another makeStore.
std::unique_ptr<CalendarStore> tst_CalendarStore::makeStore(const QDateTime &now)
{
    CalendarStore::Setup setup;
    setup.cloud = m_cloud.get();
    m_path = new FakePath;
    setup.network = m_path;
    // The clock is set before the store is made, because the store takes its window from it while
    // being constructed. `now` is captured by value, since the argument may be a temporary that is
    // gone when the clock is next asked.
    Clock::setForTests([now] { return now; });
    auto store = std::make_unique<CalendarStore>(setup);
    // From here the store deletes the path. Qt deletes children in the QObject base destructor,
    // after the store's own destructor and members are done, so the path outlasts any use they
    // make of it.
    m_path->setParent(store.get());
    return store;
}

void tst_CalendarStore::creationWindow()
{
    // With the clock at 10 March 2025, 15:00, the window starts at midnight 14 days back, 24
    // February, and ends three calendar months after that, 24 May. Summer time begins in between,
    // so both ends are compared as local midnights with different offsets.
    const auto store = makeStore(berlin(2025, 3, 10, 15));
    QCOMPARE(store->windowStart(), berlin(2025, 2, 24));
    QCOMPARE(store->windowEnd(), berlin(2025, 5, 24));
    // No calendar folder yet: not determined, and nothing loads.
    QCOMPARE(store->access(), CalendarStore::Access::notDetermined);
    QVERIFY(!store->loaded());
    // Not having been asked yet is not a refusal, so no failure is recorded.
    QVERIFY(Feedback::recorded().isEmpty());
}

void tst_CalendarStore::fullAtCreationLoads()
{
    // The folder has to exist before the store is made: it is what turns access from not
    // determined to full.
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    const auto store = makeStore();
    QCOMPARE(store->access(), CalendarStore::Access::full);
    QCOMPARE(store->calendars().size(), 3);
    QVERIFY(!store->loaded()); // the load runs on the worker
    QTRY_VERIFY(store->loaded());
    // One load for the creation, with no second one for the access found at the same time.
    QCOMPARE(store->loadCount(), 1);
    QVERIFY(store->lastSync());
    QCOMPARE(store->loadedRange(),
             std::optional(CalendarStore::Range{store->windowStart(), store->windowEnd()}));
    QStringList titles;
    for (const Occurrence &o : store->occurrences())
        titles.append(o.title);
    QVERIFY(titles.contains(QStringLiteral("Lunch")));
    QVERIFY(titles.contains(QStringLiteral("Team review")));
    // Titles are matched exactly, and the moved instance is called "Standup (moved)", so it is not
    // counted here: 6 - 1 - 1 = 4.
    QCOMPARE(titles.count(QStringLiteral("Standup")), 4); // six weekly, one excluded, one moved

    // Hiding one calendar gives the facts a hidden count to show. The calendar is still counted
    // among the three, since the calendar count takes in hidden ones.
    store->setHidden({store->calendars()[0].id});
    const Diagnostics::StoreFacts facts = store->diagnosticsFacts();
    QCOMPARE(facts.access, QStringLiteral("full"));
    QCOMPARE(facts.accounts, 2);
    QCOMPARE(facts.calendars, 3);
    QCOMPARE(facts.hidden, 1);
    // Both sides are read after the hiding with no event loop in between, so they describe the
    // same list even though a reload is on its way.
    QCOMPARE(facts.occurrences, int(store->occurrences().size()));
    QCOMPARE(facts.windowStart, store->windowStart());
    QCOMPARE(facts.lastSync, store->lastSync());
    QCOMPARE(facts.lastError, std::nullopt);
}

void tst_CalendarStore::refusalEmptiesAndRecordsOnce_data()
{
    // The event store and the calendar store each have their own Access enum; a row ties a refusal
    // of the first to the state the second should show and the reason it should record.
    QTest::addColumn<EventStore::Access>("refusal");
    QTest::addColumn<CalendarStore::Access>("access");
    QTest::addColumn<QString>("reason");
    QTest::addRow("denied") << EventStore::Access::denied << CalendarStore::Access::denied
                            << "calendar_denied";
    QTest::addRow("restricted") << EventStore::Access::restricted << CalendarStore::Access::restricted
                                << "calendar_restricted";
    QTest::addRow("write only") << EventStore::Access::writeOnly << CalendarStore::Access::writeOnly
                                << "calendar_write_only";
}

void tst_CalendarStore::refusalEmptiesAndRecordsOnce()
{
    QFETCH(EventStore::Access, refusal);
    QFETCH(CalendarStore::Access, access);
    QFETCH(QString, reason);
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    const auto store = makeStore();
    QTRY_VERIFY(store->loaded());
    // The grid is loaded so that there are dots to lose. Without it the check for empty dots below
    // would pass whatever the refusal did.
    store->loadGrid(berlin(2026, 3, 1), berlin(2026, 4, 1));
    QTRY_VERIFY(!store->dots().isEmpty());
    // Made after the first load, so it counts only the change the refusal brings.
    QSignalSpy calendarsSpy(store.get(), &CalendarSource::calendarsChanged);

    EventStore::setAccessOverride(refusal);
    // The override is set behind the store's back; this call has the store take it up, and its
    // effects are checked at once, without a wait.
    store->readAccess();
    QCOMPARE(store->access(), access);
    QVERIFY(store->calendars().isEmpty());
    QVERIFY(store->occurrences().isEmpty());
    QVERIFY(store->dots().isEmpty());
    QVERIFY(!store->loaded());
    QCOMPARE(store->loadedRange(), std::nullopt);
    QCOMPARE(calendarsSpy.count(), 1);
    const QList<Feedback::Call> calls = Feedback::recorded();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].hook, QStringLiteral("failed"));
    QCOMPARE(calls[0].feature, QStringLiteral("permission"));
    // A refusal carries a reason and no error. A request that fails, as in failedRequest, carries
    // an error and no reason.
    QCOMPARE(calls[0].reason, std::optional<QString>(reason));
    QCOMPARE(calls[0].event, QStringLiteral("permission_denied"));
    QCOMPARE(calls[0].error, std::nullopt);

    // The same refusal read a second time is no change, so the count stays at one.
    store->readAccess();
    QCOMPARE(Feedback::recorded().size(), 1);

    // Granted again: loads anew, and records nothing.
    EventStore::setAccessOverride(std::nullopt);
    store->readAccess();
    QTRY_VERIFY(store->loaded());
    QCOMPARE(Feedback::recorded().size(), 1);
}

void tst_CalendarStore::requestCreatesRoot()
{
    const auto store = makeStore();
    QCOMPARE(store->access(), CalendarStore::Access::notDetermined);
    // The usage list is not cleared between tests, so the check is on the difference from this
    // count.
    const int asked = Usage::recorded().count(QStringLiteral("access.asked"));
    store->requestAccess();
    QCOMPARE(store->access(), CalendarStore::Access::full);
    QCOMPARE(store->lastError(), std::nullopt);
    QCOMPARE(Usage::recorded().count(QStringLiteral("access.asked")), asked + 1);
    QTRY_VERIFY(store->loaded());
    // The request made an empty folder, so the load finishes normally with nothing in it; loaded
    // does not mean that there are events.
    QVERIFY(store->occurrences().isEmpty());
    QVERIFY(Feedback::recorded().isEmpty());
}

void tst_CalendarStore::failedRequest()
{
    // A file where the program's data folder should be: the calendar folder cannot be made.
    const QString data = QFileInfo(EventStore::mainRoot()).absolutePath();
    // Only the parent of the data folder is made, which leaves the data folder's own name free for
    // the blocking file.
    QDir().mkpath(QFileInfo(data).absolutePath());
    QFile blocker(data);
    // Opening for writing creates an empty file at that path. No folder can be made below a file,
    // whatever rights the user running the test has.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const auto store = makeStore();
    QSignalSpy errors(store.get(), &CalendarStore::lastErrorChanged);
    const int asked = Usage::recorded().count(QStringLiteral("access.asked"));
    store->requestAccess();
    QVERIFY(store->lastError());
    QVERIFY(!store->lastError()->isEmpty());
    QCOMPARE(errors.count(), 1);
    // The asking is counted even though the request fails.
    QCOMPARE(Usage::recorded().count(QStringLiteral("access.asked")), asked + 1);
    const QList<Feedback::Call> calls = Feedback::recorded();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].feature, QStringLiteral("permission"));
    QCOMPARE(calls[0].reason, std::nullopt);
    QCOMPARE(calls[0].event, QStringLiteral("permission_denied"));
    QVERIFY(calls[0].error);
    QCOMPARE(calls[0].error->description, *store->lastError());
    // Access was read again all the same.
    QVERIFY(store->access() != CalendarStore::Access::full);
}

void tst_CalendarStore::noticesDebounced()
{
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    const auto store = makeStore();
    QTRY_VERIFY(store->loaded());
    // Both spies start after the first load, so they count only what the notices bring.
    QSignalSpy finished(store.get(), &CalendarStore::loadFinished);
    QSignalSpy syncs(store.get(), &CalendarStore::syncCountChanged);
    // Ten notices over a second, far longer than the debounce, with the loop still between them: its
    // timer cannot fire before the last is in, however slow the machine, and one that each notice did
    // not start again would be long due by then.
    for (int i = 0; i < 10; ++i) {
        // Nine sleeps of 100 ms, 900 ms in all. msleep blocks the thread without running its event
        // loop, which qWait would do.
        if (i > 0) QThread::msleep(100);
        // Sends the event store's own signal, so no file has to change and no file watcher's
        // timing comes into it.
        emit store->eventStore().changed();
    }
    QElapsedTimer sinceLast;
    sinceLast.start();
    QTRY_COMPARE(store->syncCount(), 1);
    // The debounce after the last notice, less the moment between its start and this timer's.
    QVERIFY2(sinceLast.elapsed() >= CalendarStore::debounceMs - 10,
             qPrintable(QString::number(sinceLast.elapsed())));
    QTRY_COMPARE(finished.count(), 1);
    // Time for a second sync or load to show itself, if the notices had led to more than one.
    QTest::qWait(400);
    QCOMPARE(store->syncCount(), 1);
    QCOMPARE(syncs.count(), 1);
    // The load at creation and one for the ten notices.
    QCOMPARE(store->loadCount(), 2);
}

void tst_CalendarStore::hiddenAssignment()
{
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    const auto store = makeStore();
    QTRY_VERIFY(store->loaded());
    QSignalSpy hiddenSpy(store.get(), &CalendarSource::hiddenChanged);
    QSignalSpy finished(store.get(), &CalendarStore::loadFinished);
    const QString key = QString::fromLatin1(CalendarStore::hiddenKey);
    // Nothing is stored until the first assignment, so the key found below can only come from
    // setHidden.
    QVERIFY(!Defaults::standard().contains(key));
    const qint64 before = store->loadCount();

    // Assigning the set the store already has sends no change signal, yet it is written and loaded
    // like any other.
    store->setHidden(store->hidden());
    QCOMPARE(hiddenSpy.count(), 0);
    QVERIFY(Defaults::standard().contains(key)); // written all the same
    QCOMPARE(store->loadCount(), before + 1);    // re-applied from the cache at once
    QTRY_COMPARE(finished.count(), 1);           // and reloaded
    QCOMPARE(store->loadCount(), before + 2);

    const QString work = store->calendars()[1].id;
    store->setHidden({work});
    QCOMPARE(hiddenSpy.count(), 1);
    QCOMPARE(Defaults::standard().arrayValue(key), std::optional(QVariantList{work}));
    QCOMPARE(store->visibleCalendars().size(), 2);
    // There is no wait since setHidden, so the calendar's events must have left the list before
    // that call returned.
    for (const Occurrence &o : store->occurrences())
        QVERIFY(o.calendarID != work);
}

void tst_CalendarStore::showDeclinedAssignment()
{
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    const auto store = makeStore();
    QTRY_VERIFY(store->loaded());
    QSignalSpy spy(store.get(), &CalendarStore::showDeclinedChanged);
    QSignalSpy finished(store.get(), &CalendarStore::loadFinished);
    store->setShowDeclined(true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(Defaults::standard().boolValue(QString::fromLatin1(CalendarStore::declinedKey)),
             std::optional(true));
    QTRY_COMPARE(finished.count(), 1);
    // The same value again sends no signal but still loads, which brings the finished count to
    // two.
    store->setShowDeclined(true);
    QCOMPARE(spy.count(), 1);
    QTRY_COMPARE(finished.count(), 2);
}

void tst_CalendarStore::syncPrefs()
{
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    const auto store = makeStore();
    QTRY_VERIFY(store->loaded());
    QSignalSpy finished(store.get(), &CalendarStore::loadFinished);
    // Nothing differs from what the store last took up, so no load starts; the wait gives a wrong
    // one time to finish.
    store->syncPrefs();
    QTest::qWait(200);
    QCOMPARE(finished.count(), 0);

    // Two preferences are changed without telling the store. syncPrefs finds both and asks for a
    // load for each, hence two finishes, of which only the later is published.
    Defaults::standard().setValue(CombineIdentical::key(), false);
    CalendarColors::set(store->calendars()[0].id, 0x123456);
    store->syncPrefs();
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(finished[0][1].toBool(), false); // the first is superseded by the second
    QCOMPARE(finished[1][1].toBool(), true);
    // The store remembers the values it has taken up, so a further call finds nothing new.
    store->syncPrefs();
    QTest::qWait(200);
    QCOMPARE(finished.count(), 2);

    // A hidden set written by another view is taken up.
    Defaults::standard().setValue(QString::fromLatin1(CalendarStore::hiddenKey), QVariantList{"x"});
    // The id matches no calendar and is kept all the same: the stored set is taken as it is.
    store->syncPrefs();
    QCOMPARE(store->hidden(), QSet<QString>{"x"});
}

void tst_CalendarStore::fixtureAccess()
{
    // Set before the store is made, because the store decides at creation whether it shows the
    // sample calendar.
    FixtureCalendar::overrideOn(true);
    const auto store = makeStore();
    QCOMPARE(store->access(), CalendarStore::Access::full);
    QCOMPARE(store->calendars().size(), 3);
    QVERIFY(store->loaded()); // synchronous
    const QList<CalendarRef> first = store->calendars();
    store->readAccess();
    QCOMPARE(store->calendars(), first);
    // Reading access again neither rebuilds the sample calendars nor loads a second time.
    QCOMPARE(store->loadCount(), 1);
    QVERIFY(!QDir(EventStore::mainRoot()).exists());
}

void tst_CalendarStore::offline()
{
    const auto store = makeStore();
    QSignalSpy spy(store.get(), &CalendarStore::offlineChanged);
    QVERIFY(!store->offline());
    m_path->setSatisfied(false);
    QVERIFY(store->offline());
    // The same state again is not a change, so the spy still stands at one.
    m_path->setSatisfied(false);
    QCOMPARE(spy.count(), 1);
    m_path->setSatisfied(true);
    QVERIFY(!store->offline());
    QCOMPARE(spy.count(), 2);
}

void tst_CalendarStore::lookUpsDoNotWaitForARunningRead()
{
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    const auto store = makeStore();
    QTRY_VERIFY(store->loaded());
    std::optional<Occurrence> lunch;
    std::optional<Occurrence> weekly;
    std::optional<Occurrence> moved;
    for (const Occurrence &o : store->occurrences()) {
        if (o.title == QLatin1String("Lunch")) lunch = o;
        // The title repeats through the series, so the start picks the instance: Monday 9 March
        // 2026 at 9. With the one-off lunch and the moved instance, this covers three kinds of
        // look-up.
        if (o.title == QLatin1String("Standup") && o.start == berlin(2026, 3, 9, 9)) weekly = o;
        if (o.title == QLatin1String("Standup (moved)")) moved = o;
    }
    QVERIFY(lunch && weekly && moved);

    // A new calendar file whose read the test holds open on the worker: the reload it brings is
    // inside its read, holding the read's turn, until the test lets it go (or 20 s pass).
    const QString added = EventStore::mainRoot() + "/ann.lee@example.com/home/added.ics";
    {
        QFile file(added);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 195 bytes is the whole text with each line end counted as two, so a short write fails
        // here. The number has to follow any change to the text.
        QCOMPARE(file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\n"
                            "UID:added-1\r\nDTSTAMP:20260301T000000Z\r\nDTSTART:20260310T120000Z\r\n"
                            "DTEND:20260310T130000Z\r\nSUMMARY:Added\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"),
                 qint64(195));
    }
    // `entered` tells the test that the worker is inside the read; `release` lets the worker go
    // on.
    QSemaphore entered;
    QSemaphore release;
    std::atomic<bool> ranOut = false;
    std::atomic<bool> heldOnce = false;
    // The hook runs on the worker and holds references to this function's locals, so the flags are
    // atomic and the hook is taken out again before the function ends.
    RegularFile::setReadHookForTests([&](const QString &path) {
        // The path is compared first, so reads of other files do not use up the flag. The exchange
        // lets only the first read of the new file be held; later ones pass straight through.
        if (path != added || heldOnce.exchange(true)) return;
        entered.release();
        // The time limit keeps a failure from hanging. A look-up that waited for the worker would
        // block this thread, the only one that can release it; the worker then gives up, and
        // ranOut records that.
        if (!release.tryAcquire(1, tessel::test::mustComeMs)) ranOut = true;
    });
    const int parsedBefore = store->eventStore().parseCount();
    store->reload(false);
    QVERIFY2(QTest::qWaitFor([&] { return entered.available() > 0; }, tessel::test::mustComeMs),
             "the reload never read the new file");
    const std::optional<EventRecord> one = store->event(*lunch);
    const std::optional<EventRecord> instance = store->event(*weekly);
    const std::optional<EventRecord> override = store->event(*moved);
    const std::optional<EventRecord> byID = store->eventStore().event(lunch->eventID);
    // The read is still held now: the look-ups did not wait for it, nor parse anything themselves
    // (counted before the held read is let go and parses its file).
    const bool stillHeld = !ranOut;
    const int parsedWhileHeld = store->eventStore().parseCount();
    // The worker is let go before the checks, since a failing check returns from the function and
    // would leave the read held.
    release.release();
    QVERIFY2(stillHeld, "the look-ups waited for the worker's read");
    QCOMPARE(parsedWhileHeld, parsedBefore);

    QVERIFY(one);
    QCOMPARE(one->title, QStringLiteral("Lunch"));
    // The instance comes back with its own start, not the start of the series, and still says that
    // it recurs.
    QVERIFY(instance);
    QCOMPARE(instance->start, weekly->start);
    QVERIFY(instance->hasRecurrence);
    QVERIFY(override);
    QCOMPARE(override->start, moved->start);
    QVERIFY(override->isDetached);
    QVERIFY(byID);
    QCOMPARE(byID->eventID, lunch->eventID);
    // The reload ends with the new file's event.
    QTRY_VERIFY_WITH_TIMEOUT(store->eventStore().parseCount() > parsedBefore, 30000);
    RegularFile::setReadHookForTests({});
    QFile::remove(added);
}

// Twelve pages turned while the worker is busy ask for twelve windows, each wider than the last; only
// the last is read once the worker is free, so the page shown is not kept waiting behind the others.
void tst_CalendarStore::aBurstOfPagesReadsOnlyTheLastWindow()
{
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    const auto store = makeStore();
    QTRY_VERIFY(store->loaded());
    const QString added = EventStore::mainRoot() + "/ann.lee@example.com/home/added.ics";
    {
        QFile file(added);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\n"
                           "UID:added-1\r\nDTSTAMP:20260301T000000Z\r\nDTSTART:20260310T120000Z\r\n"
                           "DTEND:20260310T130000Z\r\nSUMMARY:Added\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n") > 0);
    }
    QSemaphore entered;
    QSemaphore release;
    std::atomic<bool> heldOnce = false;
    RegularFile::setReadHookForTests([&](const QString &path) {
        if (path != added || heldOnce.exchange(true)) return;
        entered.release();
        (void)release.tryAcquire(1, 20000);
    });
    store->reload(false);
    QVERIFY2(QTest::qWaitFor([&] { return entered.available() > 0; }, tessel::test::mustComeMs),
             "the reload never read the new file");
    // Taken while the worker is held, so reads made before the burst are left out.
    const int readsBefore = store->loader().readCount();
    QDateTime page = berlin(2026, 3, 4, 9);
    for (int turn = 0; turn < 12; ++turn) {
        // Starting from 4 March 2026, twelve steps of three months ask for 4 June 2026 first and 4
        // March 2029 last. The event loop does not run between the turns, so no answer can arrive
        // halfway.
        page = page.addMonths(3);
        store->ensureWindow(page);
    }
    release.release();
    // Waits for a range that holds the last page, with the start included and the end excluded.
    // The ranges of earlier pages do not satisfy this.
    QTRY_VERIFY_WITH_TIMEOUT(store->loadedRange() && store->loadedRange()->first <= page &&
                                 page < store->loadedRange()->second,
                             30000);
    RegularFile::setReadHookForTests({});
    // The read that was held, then the last page's window; what else the load asks (a warming of
    // hidden calendars, say) may add one.
    const int reads = store->loader().readCount() - readsBefore;
    // If each page were read there would be at least twelve reads, so a limit of two tells the
    // cases apart and leaves room for one extra.
    QVERIFY2(reads <= 2, qPrintable(QStringLiteral("%1 windows read after the held one").arg(reads)));
    QFile::remove(added);
}

// Runs the tests under a QCoreApplication: timers and the worker's answers need its event loop,
// but no display is needed.
QTEST_GUILESS_MAIN(tst_CalendarStore)
#include "tst_CalendarStore.moc"
