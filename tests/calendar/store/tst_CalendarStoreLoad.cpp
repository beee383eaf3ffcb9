/*
 * Checks what a CalendarStore publishes after loads, hides, edits and queries, over real calendar
 * files and over the sample calendar. Most tests start from loadedStore, which installs the files,
 * makes a store and waits for its first load; they then change something and compare the published
 * list, the load count or the signals. Loads and queries over files go to a worker and answer
 * through the event loop, while hiding re-applies cached lists before it returns. A check without
 * a wait therefore tests the cache, and one with a wait tests the worker. Each test has a
 * StoreHome of its own, which must outlive the stores made from it.
 */
#include "calendar/assistant/AddressSuggestStore.h"
#include "calendar/model/WindowKeys.h"
#include "calendar/rules/HiddenEvents.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CloudFill.h"
#include "calendar/store/EventStore.h"
#include "calendar/store/FixtureCalendar.h"
#include "calendar/store/StoreHome.h"
#include "calendar/understanding/EventKindStore.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/NetworkPath.h"
#include "support/VdirFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::inBerlin;

namespace {
// Keeps the order and the duplicates, so callers can compare whole lists or count a title.
QStringList titlesOf(const OccurrenceList &list)
{
    QStringList out;
    for (const Occurrence &o : list)
        out.append(o.title);
    return out;
}

// Every field the calendar window reads of each occurrence, as one text each.
QStringList describe(const OccurrenceList &list)
{
    // An absent location is written as "-", so it does not compare equal to an empty one. Times go
    // down to the millisecond.
    QStringList out;
    for (const Occurrence &o : list)
        out.append(QStringList{
            o.id, o.eventID, o.title, o.start.toString(Qt::ISODateWithMs), o.end.toString(Qt::ISODateWithMs),
            QString::number(o.isAllDay), o.calendarID, o.calendarTitle, QString::number(o.colorHex),
            o.location.value_or(QStringLiteral("-")), o.people.join(QLatin1Char(',')), o.haystack,
            QString::number(int(o.layer)), o.layerWhy, QString::number(o.layerSure),
            QString::number(o.pending), QString::number(o.declined), QString::number(o.tentative),
            QString::number(o.canceled)}
                       .join(QLatin1Char('|')));
    return out;
}

// Waits until every read queued so far on the store's worker has come back.
void drainQueue(CalendarStore &store)
{
    // Asks for one day's items and waits for the answer. Reads are taken in turn, so once this one
    // is back, those queued before it are back as well.
    bool done = false;
    store.items(inBerlin(2026, 1, 1), inBerlin(2026, 1, 2), [&](const OccurrenceList &) { done = true; });
    QTRY_VERIFY(done);
}
} // namespace

class tst_CalendarStoreLoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void quickReloadsPublishOnce();
    void laterGridWins();
    void gridWaitsForAccess();
    void hidingShowsAtOnce();
    void hiddenSinceLoadShowsAfterPrefetch();
    void foldedCopyComesBackWithTheLoad();
    void noVisibleCalendars();
    void followUps();
    void refreshReturnsAfterItsLoad();
    void editedFileReachesOccurrences();
    void editsGiveWhatAFreshLoadGives_data();
    void editsGiveWhatAFreshLoadGives();
    void cloudRowsFillLaggingCalendar();
    void fixtureLoads();
    void queries();
    void eventLookUp();
    void newEventCalendar();

private:
    // Stores made in the same test share the home's files, preferences and cloud rows, which is
    // what lets a fresh store be compared with an older one.
    std::unique_ptr<CalendarStore> makeStore(const QDateTime &now = inBerlin(2026, 3, 4, 9))
    {
        return m_home->makeStore(now);
    }
    // Null when the files could not be installed or the load did not come, so callers check the
    // pointer before using it.
    std::unique_ptr<CalendarStore> loadedStore();
    QString calendarID(const CalendarStore &store, const QString &title) const;
    // Set only between init and cleanup.
    std::unique_ptr<test::StoreHome> m_home;
};

void tst_CalendarStoreLoad::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_CalendarStoreLoad::init()
{
    m_home = std::make_unique<test::StoreHome>();
}

void tst_CalendarStoreLoad::cleanup()
{
    // This is the whole cleanup, as the home's destructor puts back the clock and the sample
    // calendar's switch.
    m_home.reset();
}

std::unique_ptr<CalendarStore> tst_CalendarStoreLoad::loadedStore()
{
    // QVERIFY cannot be used here, because it leaves with a bare return and this function has a
    // value to give back. Null takes its place.
    if (!test::VdirFixture::install(EventStore::mainRoot())) return {};
    auto store = makeStore();
    if (!QTest::qWaitFor([&] { return store->loaded(); }, tessel::test::mustComeMs)) return {};
    return store;
}

// Gives the first calendar with exactly this title, or an empty string if there is none; a
// mistyped title does not fail here.
QString tst_CalendarStoreLoad::calendarID(const CalendarStore &store, const QString &title) const
{
    for (const CalendarRef &c : store.calendars())
        if (c.title == title) return c.id;
    return {};
}

void tst_CalendarStoreLoad::quickReloadsPublishOnce()
{
    const auto store = loadedStore();
    QVERIFY(store);
    QSignalSpy finished(store.get(), &CalendarStore::loadFinished);
    QSignalSpy published(store.get(), &CalendarStore::occurrencesChanged);
    const qint64 before = store->loadCount();
    // Two reloads with no event loop between them, so the second is asked for before the first can
    // be published. Both finish, but only the second says it was published, and only that one adds
    // to the load count.
    store->reload();
    store->reload();
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(finished[0][1].toBool(), false);
    QCOMPARE(finished[1][1].toBool(), true);
    QCOMPARE(store->loadCount(), before + 1);
    QCOMPARE(published.count(), 0); // the same list again: no change to tell
}

void tst_CalendarStoreLoad::laterGridWins()
{
    const auto store = loadedStore();
    QVERIFY(store);
    QSignalSpy dots(store.get(), &CalendarStore::dotsChanged);
    // The second grid is asked for before the first can answer, so the first answer is out of date
    // when it comes and must not be shown.
    store->loadGrid(inBerlin(2026, 3, 2), inBerlin(2026, 3, 9));
    store->loadGrid(inBerlin(2026, 3, 9), inBerlin(2026, 3, 16));
    QTRY_COMPARE(dots.count(), 1);
    // The signal count is checked again once the worker has nothing left from before, since a late
    // answer for the first week could otherwise arrive after the test had ended.
    drainQueue(*store);
    QCOMPARE(dots.count(), 1);
    QVERIFY(!store->dots().isEmpty());
    // Keys are dates as yyyyMMdd, of fixed width, so comparing them as text compares the dates.
    // The end of the grid, 16 March, is not part of it.
    for (const QString &key : store->dots().keys())
        QVERIFY2(key >= QStringLiteral("20260309") && key < QStringLiteral("20260316"), qPrintable(key));
}

void tst_CalendarStoreLoad::gridWaitsForAccess()
{
    const auto store = makeStore();
    // Asked for while there is no access: nothing is shown, but the store remembers the range and
    // fills it once access comes, without a second call.
    store->loadGrid(inBerlin(2026, 3, 1), inBerlin(2026, 4, 1));
    QVERIFY(store->dots().isEmpty());
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    store->readAccess();
    QTRY_VERIFY(store->loaded());
    // 5 March is the day of the lunch among the installed files.
    QTRY_VERIFY(store->dots().contains(QStringLiteral("20260305")));
}

void tst_CalendarStoreLoad::hidingShowsAtOnce()
{
    const auto store = loadedStore();
    QVERIFY(store);
    const QString work = calendarID(*store, QStringLiteral("Work"));
    QVERIFY(titlesOf(store->occurrences()).contains(QStringLiteral("Lunch")));
    // The list is checked directly after the call, before any reload can answer. Summit is on
    // another calendar and has to stay.
    store->setHidden({work});
    QVERIFY(!titlesOf(store->occurrences()).contains(QStringLiteral("Lunch")));
    QVERIFY(titlesOf(store->occurrences()).contains(QStringLiteral("Summit")));
    // Shown again: all were fetched for this window, so it shows from the cache at once.
    store->setHidden({});
    QVERIFY(titlesOf(store->occurrences()).contains(QStringLiteral("Lunch")));
}

void tst_CalendarStoreLoad::hiddenSinceLoadShowsAfterPrefetch()
{
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    {
        // The store must find the home calendar hidden when it is made, so its id is needed
        // earlier. A bare event store reads it from the files and is gone again before the real
        // store starts.
        EventStore probe;
        for (const CalendarRef &c : probe.calendars())
            if (c.title == QStringLiteral("home"))
                Defaults::standard().setValue(QString::fromLatin1(CalendarStore::hiddenKey),
                                              QVariantList{c.id});
    }
    const auto store = makeStore();
    QTRY_VERIFY(store->loaded());
    QVERIFY(!titlesOf(store->occurrences()).contains(QStringLiteral("Summit")));
    drainQueue(*store); // the pre-fetch of the hidden calendar has come back
    // There is no wait after this, so Summit can only come from what was fetched while its
    // calendar was still hidden.
    store->setHidden({});
    QVERIFY(titlesOf(store->occurrences()).contains(QStringLiteral("Summit")));
}

void tst_CalendarStoreLoad::foldedCopyComesBackWithTheLoad()
{
    // The same lunch on the home calendar too; the home calendar is the one for new events, so its
    // copy is the one kept when the two are folded.
    const QString root = EventStore::mainRoot();
    QVERIFY(test::VdirFixture::install(root));
    QByteArray copy = test::VdirFixture::read(root + QStringLiteral("/ann.lee@example.com/work/lunch.ics"));
    // A new UID makes the copy an event of its own; with the same title and times it is still
    // folded with the first.
    copy.replace("UID:lunch-1@example.com", "UID:lunch-copy@example.com");
    QVERIFY(test::VdirFixture::write(root + QStringLiteral("/ann.lee@example.com/home/lunch.ics"), copy));
    const auto store = makeStore();
    QTRY_VERIFY(store->loaded());
    const QString home = calendarID(*store, QStringLiteral("home"));
    // The preference needs the calendar's id, which is looked up in the loaded store, so it is set
    // late and a reload follows to fold the copies by it.
    Defaults::standard().setValue(QStringLiteral("entry.defaultCalendar"), home);
    QSignalSpy finished(store.get(), &CalendarStore::loadFinished);
    store->reload();
    QTRY_COMPARE(finished.count(), 1);
    const auto lunches = [&] {
        QStringList calendars;
        for (const Occurrence &o : store->occurrences())
            if (o.title == QStringLiteral("Lunch")) calendars.append(o.calendarTitle);
        return calendars;
    };
    QCOMPARE(lunches(), QStringList{QStringLiteral("home")});

    // Hiding the calendar of the kept copy empties the list for a moment: the cache no longer has
    // the Work copy that the fold dropped. The reload reads both again and, with home hidden,
    // keeps the one on Work.
    store->setHidden({home});
    QCOMPARE(lunches(), QStringList()); // the cache holds the folded lists
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(lunches(), QStringList{QStringLiteral("Work")});
}

void tst_CalendarStoreLoad::noVisibleCalendars()
{
    const auto store = loadedStore();
    QVERIFY(store);
    QSet<QString> all;
    for (const CalendarRef &c : store->calendars())
        all.insert(c.id);
    // Both counts are expected straight after setHidden, whereas hiding only some calendars brings
    // the second count later, through the event loop.
    const qint64 before = store->loadCount();
    store->setHidden(all);
    QVERIFY(store->occurrences().isEmpty());
    QCOMPARE(store->loadCount(), before + 2); // re-applied, then published at once without the worker
}

void tst_CalendarStoreLoad::followUps()
{
    // These two stores are shared by the whole process and keep counting across tests, so the
    // counts are taken before the store is made and the checks look for one more.
    const int fills = AddressSuggestStore::shared().autoFillCalls();
    const int kinds = EventKindStore::shared().resolveCalls();
    const auto store = loadedStore();
    QVERIFY(store);
    // The calls may come after the store already reports itself loaded, so they are waited for.
    QTRY_COMPARE(AddressSuggestStore::shared().autoFillCalls(), fills + 1);
    QTRY_COMPARE(EventKindStore::shared().resolveCalls(), kinds + 1);
}

void tst_CalendarStoreLoad::refreshReturnsAfterItsLoad()
{
    const auto store = makeStore();
    bool done = false;
    // Without access there is nothing to wait for, and the callback runs inside refresh. A caller
    // has to be ready for either order.
    store->refresh([&] { done = true; });
    QVERIFY(done); // no access: at once

    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    store->readAccess();
    QTRY_VERIFY(store->loaded());
    const qint64 before = store->loadCount();
    done = false;
    // Starts at a value no load count has. The callback notes the count at the moment it runs,
    // which shows that the new load was already published by then.
    qint64 countAtDone = -1;
    store->refresh([&] {
        done = true;
        countAtDone = store->loadCount();
    });
    QVERIFY(!done);
    QTRY_VERIFY(done);
    QCOMPARE(countAtDone, before + 1);
}

void tst_CalendarStoreLoad::editedFileReachesOccurrences()
{
    const auto store = loadedStore();
    QVERIFY(store);
    // Shortens the event store's own debounce, so the change arrives well within the five seconds
    // allowed below.
    store->eventStore().setDebounceMs(50);
    QSignalSpy finished(store.get(), &CalendarStore::loadFinished);
    const QString path = EventStore::mainRoot() + QStringLiteral("/ann.lee@example.com/work/lunch.ics");
    QByteArray text = test::VdirFixture::read(path);
    // The two spaces are those of the installed file. If that text changes, nothing is replaced
    // and the wait below runs out.
    text.replace("SUMMARY:  Lunch", "SUMMARY:Lunch with Bo");
    // Read before the write, so the two seconds added below count from the old time and the file
    // is sure to look newer.
    const QDateTime written = QFileInfo(path).lastModified();
    QVERIFY(test::VdirFixture::write(path, text));
    // A later modification time, as an edit a moment later has, without waiting for the clock to tick.
    QFile edited(path);
    // ReadWrite leaves the new text in place, where WriteOnly alone would cut the file to nothing.
    // Qt sets file times only on an open file.
    QVERIFY(edited.open(QIODevice::ReadWrite));
    QVERIFY(edited.setFileTime(written.addSecs(2), QFileDevice::FileModificationTime));
    edited.close();
    QTRY_VERIFY_WITH_TIMEOUT(titlesOf(store->occurrences()).contains(QStringLiteral("Lunch with Bo")), 5000);
    // Writing the text and then moving the time touch the file twice, but they end in one sync and
    // one load.
    QCOMPARE(store->syncCount(), 1);
    QCOMPARE(finished.count(), 1);
}

void tst_CalendarStoreLoad::editsGiveWhatAFreshLoadGives_data()
{
    // Steps made one after another behind the store's back, each followed by a reload.
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("a file changed") << QStringList{QStringLiteral("retitle")};
    QTest::newRow("a file removed") << QStringList{QStringLiteral("remove")};
    QTest::newRow("a file added") << QStringList{QStringLiteral("add")};
    QTest::newRow("a series changed") << QStringList{QStringLiteral("series")};
    // "summit" edits a file of the calendar just hidden, so that edit must not show; the "retitle"
    // after it is on a visible calendar and must.
    QTest::newRow("a calendar hidden, then files changed")
        << QStringList{QStringLiteral("hideHome"), QStringLiteral("summit"), QStringLiteral("retitle")};
    QTest::newRow("an event hidden, then its file changed")
        << QStringList{QStringLiteral("hideLunch"), QStringLiteral("retitle"), QStringLiteral("add")};
    // The copy folds into the lunch at first. Its new title then sets it apart, so the list grows
    // by an event whose file was already known.
    QTest::newRow("a copy added, then changed")
        << QStringList{QStringLiteral("copy"), QStringLiteral("copyRetitled"), QStringLiteral("retitle")};
    QTest::newRow("a copy folded, then other files changed") << QStringList{
        QStringLiteral("copy"), QStringLiteral("series"), QStringLiteral("add"), QStringLiteral("remove")};
    // The later copy wins its fold and takes the first one's place; a file added between the two
    // must still land where a fresh load puts it.
    QTest::newRow("the later copy preferred, then a file added")
        << QStringList{QStringLiteral("preferHome"), QStringLiteral("copy"), QStringLiteral("add"),
                       QStringLiteral("addHome"), QStringLiteral("retitle")};
    // Changes, additions and removals follow one another on the same store, so an error left
    // behind by one step would show in a later comparison.
    QTest::newRow("one after another")
        << QStringList{QStringLiteral("retitle"), QStringLiteral("add"), QStringLiteral("remove"),
                       QStringLiteral("series"), QStringLiteral("addedRemoved")};
}

void tst_CalendarStoreLoad::editsGiveWhatAFreshLoadGives()
{
    QFETCH(QStringList, steps);
    // This store lives through all the steps and carries what it remembers from one to the next;
    // the stores made inside the loop start with nothing.
    const auto store = loadedStore();
    QVERIFY(store);
    const QString root = EventStore::mainRoot();
    const QString work = root + QStringLiteral("/ann.lee@example.com/work/");
    const QString home = root + QStringLiteral("/ann.lee@example.com/home/");
    // The original text, kept as the base for the lunch edits and copies, so changes do not pile
    // up from step to step.
    const QByteArray lunch = test::VdirFixture::read(work + QStringLiteral("lunch.ics"));
    // Replacing text that is not there does nothing and reports nothing, so the property is
    // checked first.
    QVERIFY(lunch.contains("SUMMARY:"));
    int round = 0;
    for (const QString &step : std::as_const(steps)) {
        ++round;
        const QStringList before = describe(store->occurrences());
        if (step == QStringLiteral("retitle")) {
            QByteArray text = lunch;
            // The round number makes each retitling different: as the first step it gives a title
            // starting "Round 1", as the third "Round 3".
            QVERIFY(test::VdirFixture::write(
                work + QStringLiteral("lunch.ics"),
                text.replace("SUMMARY:", "SUMMARY:Round " + QByteArray::number(round) + " ")));
        } else if (step == QStringLiteral("remove")) {
            QVERIFY(QFile::remove(work + QStringLiteral("declined.ics")));
        } else if (step == QStringLiteral("addHome")) {
            QByteArray text = lunch;
            // A UID of its own makes this a separate event, and the changed title keeps it from
            // being folded into the lunch it was made from.
            text.replace("UID:lunch-1@example.com", "UID:added-home@example.com");
            text.replace("SUMMARY:", "SUMMARY:Also ");
            QVERIFY(test::VdirFixture::write(home + QStringLiteral("also.ics"), text));
        } else if (step == QStringLiteral("add") || step == QStringLiteral("addedRemoved")) {
            QByteArray text = lunch;
            text.replace("UID:lunch-1@example.com", "UID:added@example.com");
            text.replace("SUMMARY:", "SUMMARY:Added ");
            if (step == QStringLiteral("add"))
                QVERIFY(test::VdirFixture::write(work + QStringLiteral("added.ics"), text));
            else
                QVERIFY(QFile::remove(work + QStringLiteral("added.ics")));
        } else if (step == QStringLiteral("series")) {
            // Read from disk at each step, unlike the lunch, so a second "series" step would add
            // to the first.
            QByteArray standup = test::VdirFixture::read(work + QStringLiteral("standup.ics"));
            QVERIFY(standup.contains("SUMMARY:"));
            QVERIFY(test::VdirFixture::write(work + QStringLiteral("standup.ics"),
                                             standup.replace("SUMMARY:", "SUMMARY:Daily ")));
        } else if (step == QStringLiteral("hideHome")) {
            // Goes through the store itself, so the list has already changed when the refresh
            // below starts.
            store->setHidden({calendarID(*store, QStringLiteral("home"))});
        } else if (step == QStringLiteral("summit")) {
            QByteArray summit = test::VdirFixture::read(home + QStringLiteral("summit.ics"));
            QVERIFY(test::VdirFixture::write(home + QStringLiteral("summit.ics"),
                                             summit.replace("SUMMARY:", "SUMMARY:Big ")));
        } else if (step == QStringLiteral("preferHome")) {
            // Only the stored preference changes. The store is not told; the refresh below has to
            // pick it up.
            Defaults::standard().setValue(QLatin1String(WindowKeys::defaultCalendar),
                                          calendarID(*store, QStringLiteral("home")));
        } else if (step == QStringLiteral("hideLunch")) {
            // The loop runs over a copy, so it does not depend on what hiding an event does to the
            // store's own list.
            const OccurrenceList shown = store->occurrences();
            for (const Occurrence &o : shown)
                if (o.title.contains(QStringLiteral("Lunch"))) HiddenEvents::hide(o.eventID, o.title);
        } else if (step == QStringLiteral("copy") || step == QStringLiteral("copyRetitled")) {
            // The same lunch on the home calendar: the two fold into one.
            QByteArray copy = lunch;
            copy.replace("UID:lunch-1@example.com", "UID:lunch-copy@example.com");
            // With another title the copy no longer matches the lunch, so both are shown.
            if (step == QStringLiteral("copyRetitled")) copy.replace("SUMMARY:", "SUMMARY:Other ");
            QVERIFY(test::VdirFixture::write(home + QStringLiteral("lunch.ics"), copy));
        }
        bool done = false;
        // The callback comes after the load is published, so the list read below already includes
        // this step.
        store->refresh([&] { done = true; });
        QTRY_VERIFY(done);

        // A store made now reads every file afresh: the same list, field for field.
        const auto fresh = makeStore();
        // The fresh store sees the same files, preferences and clock, so a difference can only
        // come from what the older store remembers.
        QTRY_VERIFY(fresh->loaded());
        const QStringList now = describe(store->occurrences());
        // Compared as ordered lists: an event in the wrong place fails just as a wrong field does.
        QCOMPARE(now, describe(fresh->occurrences()));
        // Two empty lists would be equal too, so this makes sure something was compared.
        QVERIFY2(!now.isEmpty(), qPrintable(step));
        // The edit reached the list, unless it was of a hidden calendar or a hidden event, or a copy
        // that folds into the event it copies.
        const bool unseen =
            step == QStringLiteral("summit") || step == QStringLiteral("copy") ||
            step == QStringLiteral("preferHome") ||
            (step == QStringLiteral("retitle") && steps.contains(QStringLiteral("hideLunch")));
        // Catches a store that ignores the edit. Steps that should change nothing on show are left
        // out, among them "preferHome", which only writes a preference while there is no copy to
        // fold.
        if (!unseen) QVERIFY2(now != before, qPrintable(step));
    }
}

void tst_CalendarStoreLoad::cloudRowsFillLaggingCalendar()
{
    const auto store = loadedStore();
    QVERIFY(store);
    // An event that is in none of the installed files, as if the calendar on disk had not caught
    // up yet.
    CloudFill::Row row;
    row.id = QStringLiteral("r1");
    row.title = QStringLiteral("Made on the phone");
    row.start = inBerlin(2026, 3, 5, 15);
    row.end = inBerlin(2026, 3, 5, 16);
    row.calendarId = QStringLiteral("ann.lee@example.com");
    row.calendarName = QStringLiteral("Work");
    // The second row stands for an event the files do have. It changes the id, title and start and
    // keeps the first row's end, 16:00.
    CloudFill::Row lunch = row;
    lunch.id = QStringLiteral("r2");
    lunch.title = QStringLiteral("Lunch");
    lunch.start = inBerlin(2026, 3, 5, 12);
    // The rows are set after the store was made; it holds a pointer to them, so the reload finds
    // them. The two dates span 5 March, the day of both rows.
    m_home->cloud.set({row, lunch}, inBerlin(2026, 3, 3), inBerlin(2026, 3, 19));
    QSignalSpy finished(store.get(), &CalendarStore::loadFinished);
    store->reload();
    QTRY_COMPARE(finished.count(), 1);
    const QStringList titles = titlesOf(store->occurrences());
    QVERIFY(titles.contains(QStringLiteral("Made on the phone")));
    // The file's lunch and the row's are taken as one event, so the title appears once.
    QCOMPARE(titles.count(QStringLiteral("Lunch")), 1);
    // Of the two rows only the phone's event was lacking, hence one entry that counts one.
    QCOMPARE(m_home->cloud.pending().size(), 1);
    QCOMPARE(m_home->cloud.pending().first().count, 1);
}

void tst_CalendarStoreLoad::fixtureLoads()
{
    FixtureCalendar::overrideOn(true);
    // Read once and used for both the store and the expected list, so the two cannot disagree
    // because time passed in between.
    const QDateTime now = QDateTime::currentDateTime();
    const auto store = makeStore(now);
    QVERIFY(store->loaded());
    const QList<CalendarRef> cals = store->calendars();
    // The expected list is built apart from the store: sample events without the hidden ones, kept
    // if they overlap the window. An event that ends exactly when the window starts, or starts
    // exactly when it ends, is outside.
    QList<Occurrence> expected;
    for (const Occurrence &o :
         HiddenEvents::drop(FixtureCalendar::occurrences(cals, now, QTimeZone::systemTimeZone())))
        if (o.end > store->windowStart() && o.start < store->windowEnd()) expected.append(o);
    QCOMPARE(store->occurrences(), expected);
    store->loadGrid(now.addDays(-3), now.addDays(3));
    QVERIFY(!store->dots().isEmpty()); // at once

    // Hiding works through the synchronous reload (there is no cache to re-apply from).
    const qint64 before = store->loadCount();
    store->setHidden({cals[0].id});
    // One load only, where hiding over real files counts two, one from the cache and one from the
    // worker.
    QCOMPARE(store->loadCount(), before + 1);
    for (const Occurrence &o : store->occurrences())
        QVERIFY(o.calendarID != cals[0].id);

    bool answered = false;
    // The callback runs before searchCorpus returns, and the hidden calendar stays out of the
    // corpus too.
    store->searchCorpus([&](const OccurrenceList &all) {
        answered = true;
        QVERIFY(!all.isEmpty());
        for (const Occurrence &o : all)
            QVERIFY(o.calendarID != cals[0].id);
    });
    QVERIFY(answered);
    answered = false;
    bool none = false;
    // A range with nothing in it still gets its answer, an empty list, so callers can rely on the
    // callback.
    store->items(now.addYears(5), now.addYears(6), [&](const OccurrenceList &list) {
        answered = true;
        none = list.isEmpty();
    });
    QVERIFY(answered); // at once
    QVERIFY(none);
    // Sample events have no file behind them, so there is no record to find.
    QCOMPARE(store->event(store->occurrences().first()), std::nullopt);
}

void tst_CalendarStoreLoad::queries()
{
    // Has to come before loadedStore, which installs the files in this same home.
    const auto noAccess = makeStore();
    // Starts false, so a callback that never ran would fail the check below.
    bool empty = false;
    noAccess->searchCorpus([&](const OccurrenceList &all) { empty = all.isEmpty(); });
    QVERIFY(empty);

    const auto store = loadedStore();
    QVERIFY(store);
    QList<Occurrence> corpus;
    bool got = false;
    store->searchCorpus([&](const OccurrenceList &all) {
        // Copied out, because the list is only passed in for the length of the callback.
        corpus = all.toList();
        got = true;
    });
    QTRY_VERIFY(got);
    QVERIFY(titlesOf(corpus).contains(QStringLiteral("Team review")));
    got = false;
    QList<Occurrence> range;
    store->items(inBerlin(2026, 3, 5), inBerlin(2026, 3, 6), [&](const OccurrenceList &list) {
        range = list.toList();
        got = true;
    });
    QTRY_VERIFY(got);
    // The single day from 5 March up to, but not including, 6 March holds the lunch and nothing
    // else.
    QCOMPARE(titlesOf(range), QStringList{QStringLiteral("Lunch")});
}

void tst_CalendarStoreLoad::eventLookUp()
{
    const auto store = loadedStore();
    QVERIFY(store);
    Occurrence lunch, standup;
    for (const Occurrence &o : store->occurrences()) {
        if (o.title == QStringLiteral("Lunch")) lunch = o;
        // Several instances share this title; the check for an empty id keeps the first.
        if (o.title == QStringLiteral("Standup") && standup.id.isEmpty()) standup = o;
    }
    QVERIFY(store->event(lunch));
    QCOMPARE(store->event(lunch)->title.trimmed(), QStringLiteral("Lunch"));
    QVERIFY(store->event(standup));

    // Moved elsewhere since the occurrence was made: a one-off is still found by its id, an
    // instance of a series is not.
    Occurrence staleLunch = lunch;
    // Both ends move back two hours, 7200 seconds, so the length stays the same and only the place
    // in time is wrong.
    staleLunch.start = lunch.start.addSecs(-7200);
    staleLunch.end = lunch.end.addSecs(-7200);
    QVERIFY(store->event(staleLunch));
    Occurrence staleStandup = standup;
    staleStandup.start = standup.start.addSecs(-7200);
    staleStandup.end = standup.end.addSecs(-7200);
    QCOMPARE(store->event(staleStandup), std::nullopt);
    Occurrence gone = lunch;
    // The calendar is real but the file named in the id is not, so there is nothing to fall back
    // on, even for a one-off.
    gone.eventID = lunch.calendarID + QStringLiteral(":nothing.ics");
    QCOMPARE(store->event(gone), std::nullopt);
}

void tst_CalendarStoreLoad::newEventCalendar()
{
    const auto store = loadedStore();
    QVERIFY(store);
    const QString work = calendarID(*store, QStringLiteral("Work"));
    const QString home = calendarID(*store, QStringLiteral("home"));
    const QString team = calendarID(*store, QStringLiteral("Team"));
    // Turns "no calendar" into an empty string, so the cases below compare plain ids.
    const auto chosen = [&] {
        const auto c = store->preferredNewEventCalendar();
        return c ? c->id : QString();
    };
    QCOMPARE(chosen(), home); // the event store's default: the first writable calendar
    Defaults::standard().setValue(QStringLiteral("entry.defaultCalendar"), work);
    QCOMPARE(chosen(), work);
    // A preferred calendar that is hidden is passed over, and the choice falls back to the first
    // writable one in view.
    store->setHidden({work});
    QCOMPARE(chosen(), home);
    // A preferred calendar that cannot be written to is passed over in the same way, even with
    // everything shown.
    Defaults::standard().setValue(QStringLiteral("entry.defaultCalendar"), team); // read-only
    store->setHidden({});
    QCOMPARE(chosen(), home);
    // With both writable calendars hidden only the read-only Team is left, so there is no choice
    // at all rather than one that cannot take the event.
    store->setHidden({work, home});
    QCOMPARE(chosen(), QString());
}

QTEST_GUILESS_MAIN(tst_CalendarStoreLoad)
#include "tst_CalendarStoreLoad.moc"
