/*
 * Runs a live `EventStore` over a temporary vdir tree and counts its `changed` signals with a
 * `QSignalSpy`. `init` lays down a fresh fixture before each test and each data row; the test then
 * makes its own store, shortens the debounce, attaches the spy, changes the tree and expects
 * `signalsAfter` to answer 1. Tests with several changes clear the spy in between, so each count
 * belongs to one change. The folder tests write a file after the folder's own signal has come,
 * which shows that the folder itself is now watched.
 */
#include "calendar/store/EventStore.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::VdirFixture;

// The store's change signal: one per burst of file changes, for every way a sync program or an
// editor changes a vdir.
class tst_EventStoreWatcher : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void oneSignalPerChange_data();
    void oneSignalPerChange();
    void laterCalendarFolderIsWatched();
    void rootMadeLaterIsWatched();
    void renamedCalendarFolderIsWatched();

private:
    // Waits for the first signal, then for quiet, and answers how many came.
    int signalsAfter(QSignalSpy &spy);
    std::unique_ptr<test::TempHome> m_home;
    QString m_work;
};

void tst_EventStoreWatcher::init()
{
    m_home = std::make_unique<test::TempHome>();
    QVERIFY(VdirFixture::install(EventStore::mainRoot()));
    // Ends in a slash, so that file names are appended to it directly.
    m_work = EventStore::mainRoot() + QStringLiteral("/ann.lee@example.com/work/");
}

void tst_EventStoreWatcher::cleanup()
{
    m_home.reset();
}

int tst_EventStoreWatcher::signalsAfter(QSignalSpy &spy)
{
    // A signal that has already come is not waited for again: `wait` answers only to a new one. A
    // timeout gives 0, which fails the caller's comparison with 1.
    if (spy.isEmpty() && !spy.wait(tessel::test::mustComeMs)) return 0;
    // The tests set the debounce to 100 ms, so 400 leaves room for a late second burst; a longer
    // debounce there needs a longer wait here.
    QTest::qWait(400); // longer than the debounce: a second signal would have come by now
    return int(spy.count());
}

void tst_EventStoreWatcher::oneSignalPerChange_data()
{
    QTest::addColumn<QString>("how");
    QTest::addRow("atomic rename (temporary file and rename)") << "rename";
    QTest::addRow("in-place write") << "inplace";
    QTest::addRow("new file") << "new";
    QTest::addRow("deletion") << "delete";
}

void tst_EventStoreWatcher::oneSignalPerChange()
{
    QFETCH(QString, how);
    EventStore store;
    store.setDebounceMs(100);
    QSignalSpy spy(&store, &EventStore::changed);
    QTest::qWait(50);
    // `signalsAfter` counts everything the spy holds, so an earlier signal would pass for the
    // change's.
    QCOMPARE(spy.count(), 0);
    const QString lunch = m_work + QStringLiteral("lunch.ics");
    if (how == QLatin1String("rename")) {
        QSaveFile f(lunch);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(VdirFixture::lunch).replace("Lunch", "Brunch"));
        QVERIFY(f.commit());
    } else if (how == QLatin1String("inplace")) {
        QFile f(lunch);
        // `ReadWrite` does not truncate, as `WriteOnly` alone would: the first 15 bytes are
        // overwritten and the folder's entries stay as they were.
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(0);
        f.write("BEGIN:VCALENDAR");
        f.close();
    } else if (how == QLatin1String("new")) {
        QVERIFY(VdirFixture::write(m_work + QStringLiteral("new.ics"), VdirFixture::lunch));
    } else {
        QVERIFY(QFile::remove(lunch));
    }
    QCOMPARE(signalsAfter(spy), 1);
}

void tst_EventStoreWatcher::laterCalendarFolderIsWatched()
{
    EventStore store;
    store.setDebounceMs(100);
    QSignalSpy spy(&store, &EventStore::changed);
    const QString later = EventStore::mainRoot() + QStringLiteral("/ann.lee@example.com/later");
    QVERIFY(QDir().mkpath(later));
    QCOMPARE(signalsAfter(spy), 1);
    spy.clear();
    QVERIFY(VdirFixture::write(later + QStringLiteral("/event.ics"), VdirFixture::lunch));
    QCOMPARE(signalsAfter(spy), 1);
    // And a new account folder with a calendar in it.
    spy.clear();
    const QString account = EventStore::mainRoot() + QStringLiteral("/new-account");
    // Makes two levels in one call, which must still give one signal; the write below then needs
    // the inner folder watched, not just the account's.
    QVERIFY(QDir().mkpath(account + QStringLiteral("/cal")));
    QCOMPARE(signalsAfter(spy), 1);
    spy.clear();
    QVERIFY(VdirFixture::write(account + QStringLiteral("/cal/event.ics"), VdirFixture::lunch));
    QCOMPARE(signalsAfter(spy), 1);
}

void tst_EventStoreWatcher::rootMadeLaterIsWatched()
{
    // Removes what `init` installed before the store exists, so the store starts with no root to
    // watch.
    QVERIFY(QDir(EventStore::mainRoot()).removeRecursively());
    EventStore store;
    store.setDebounceMs(100);
    QSignalSpy spy(&store, &EventStore::changed);
    QVERIFY(QDir().mkpath(EventStore::mainRoot()));
    QCOMPARE(signalsAfter(spy), 1);
    spy.clear();
    QVERIFY(QDir().mkpath(EventStore::mainRoot() + QStringLiteral("/acct/cal")));
    QCOMPARE(signalsAfter(spy), 1);
    spy.clear();
    QVERIFY(
        VdirFixture::write(EventStore::mainRoot() + QStringLiteral("/acct/cal/e.ics"), VdirFixture::lunch));
    QCOMPARE(signalsAfter(spy), 1);
}

void tst_EventStoreWatcher::renamedCalendarFolderIsWatched()
{
    EventStore store;
    store.setDebounceMs(100);
    QSignalSpy spy(&store, &EventStore::changed);
    const QString renamed = EventStore::mainRoot() + QStringLiteral("/ann.lee@example.com/work2");
    QVERIFY(QDir().rename(m_work, renamed));
    QCOMPARE(signalsAfter(spy), 1);
    spy.clear();
    // Written under the new name, so a watch tied to the old path alone would miss it.
    QVERIFY(VdirFixture::write(renamed + QStringLiteral("/after.ics"), VdirFixture::lunch));
    QCOMPARE(signalsAfter(spy), 1);
}

QTEST_GUILESS_MAIN(tst_EventStoreWatcher)
#include "tst_EventStoreWatcher.moc"
