/*
 * Runs a CalendarFeed against fake web and hub servers and an in-memory keychain, and checks what
 * one refresh cycle sends, stores, shows and records. A test first seeds a stored session or a
 * keyring, then scripts the servers' answers, then runs the cycle and reads the results from the
 * feed, the vault and the request logs. A usable stored session goes straight to the settings and
 * events pulls, while without one the keyring is traded at the hub first. Notes, stats, records
 * and the keychain backend are reached through static calls, so several tests take a baseline
 * before they act and compare only what came after.
 */
#include "calendar/shell/TesselCalendarPrefs.h"
#include "menubar/feed/FeedTestWorld.h"
#include "platform/WakeWatcher.h"
#include "support/SlowKeychain.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

using namespace tessel;
using namespace tessel::menubar;
using tessel::test::eventsPath;
using tessel::test::FakeReply;
using tessel::test::FeedWorld;
using tessel::test::handoffPath;
using tessel::test::jsonText;
using tessel::test::prefsPath;

namespace {
// The id is repeated in the title, so a test can tell from the title alone which scripted answer
// is on show: id "m2" gives "Meeting m2".
QJsonObject meeting(const QString &id, const QString &start)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), QStringLiteral("Meeting ") + id},
            {QStringLiteral("start"), start}};
}

// A secret service as slow as one that takes its time, which also watches the main thread: every call
// off it lasts `slowMs` and, however long that takes on a busy machine, until the main thread's loop has
// turned twice more since the call came in (`turns`, counted by a timer there). A main thread that
// waited for a call would never turn: the call then gives up after `stuckMs`, counted in `stuck`, so the
// test fails rather than hangs. A call on the main thread itself counts in `Keychain::guiThreadCalls()`.
class LoopWatchingKeychain : public KeychainBackend
{
public:
    // The least time a call off the main thread takes unless it gives up. With the test's 10 ms
    // pulse a free main loop turns many times in these two seconds, far more than the two turns a
    // call asks for.
    static constexpr int slowMs = 2000;
    // Must stay well above slowMs, or a healthy call on a busy machine would be counted as stuck.
    // It must also stay well below the limit the test gives its cycle: at 60000 ms, five stuck
    // calls in a row take 50 seconds and still let the test reach its own checks.
    static constexpr int stuckMs = 10000;

    // The store is shared with the test, which looks there directly for what was saved without
    // paying for another slow call. The counter is shared with the timer that increments it on the
    // main thread.
    LoopWatchingKeychain(std::shared_ptr<MemoryKeychain> store, std::shared_ptr<std::atomic<int>> turns)
        : m_store(std::move(store)), m_turns(std::move(turns))
    {
    }
    // As in the other three operations, the delay comes before the store is touched, so a result
    // cannot be seen until the main loop has been watched. After a stuck wait the operation still
    // goes through, and the fault shows up in stuck() instead of as a keychain error.
    KeychainResult read(const KeychainItem &item) override
    {
        wait();
        return m_store->read(item);
    }
    KeychainResult add(const KeychainItem &item, const QByteArray &data, const QString &label) override
    {
        wait();
        return m_store->add(item, data, label);
    }
    int update(const KeychainItem &item, const QByteArray &data) override
    {
        wait();
        return m_store->update(item, data);
    }
    int remove(const KeychainItem &item) override
    {
        wait();
        return m_store->remove(item);
    }
    [[nodiscard]] bool persistent() const override { return true; }
    [[nodiscard]] QString name() const override { return QStringLiteral("loop-watching-test"); }
    [[nodiscard]] int stuck() const { return m_stuck; }
    [[nodiscard]] int calls() const { return m_calls; }

private:
    // Holds the calling worker thread until both conditions are met: the time has passed and the
    // loop has turned. It polls instead of waiting on a signal, so it needs no event loop in the
    // thread that calls it.
    void wait()
    {
        // Counted before the thread check, so calls() includes calls made on the main thread as
        // well.
        ++m_calls;
        // On the main thread a wait would block the very timer it waits for and could end only by
        // running out, so such a call goes straight through.
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) return;
        // The count at arrival is the base for the loop condition. If it is 7, the call waits for
        // 9: the first tick may belong to a turn that was already under way, while the second
        // shows that the loop came round again during the call.
        const int since = m_turns->load();
        QElapsedTimer slow;
        slow.start();
        // Starts once per call and covers both conditions, so a main thread that blocks on this
        // call is released after stuckMs at the latest, give or take one sleep.
        const QDeadlineTimer stuck(stuckMs);
        while (m_turns->load() < since + 2 || slow.elapsed() < slowMs) {
            if (stuck.hasExpired()) {
                ++m_stuck;
                return;
            }
            QThread::msleep(5);
        }
    }

    std::shared_ptr<MemoryKeychain> m_store;
    std::shared_ptr<std::atomic<int>> m_turns;
    // Both counters are atomic because worker threads raise them while the test reads them on the
    // main thread.
    std::atomic<int> m_stuck{0};
    std::atomic<int> m_calls{0};
};
} // namespace

// The refresh cycle: trading, pulling, the failure table, 401s, expiry, triggers, sign-in and sign-out.
class tst_CalendarFeedCycle : public QObject
{
    Q_OBJECT
private slots:
    // Its place before initTestCase() does not matter: Qt Test runs initTestCase() ahead of the
    // test functions, whatever the order of declaration.
    void slowKeychainNeverHoldsTheMainThread();
    // The expected pull windows begin or end at midnight UTC, so the time zone is fixed before any
    // test runs and the results don't depend on the machine.
    void initTestCase() { test::setTimeZone("UTC"); }
    void goodCycleTradesSavesAndPulls();
    void exchangeOutcomes_data();
    void exchangeOutcomes();
    void unauthorizedPullEndsTheSession_data();
    void unauthorizedPullEndsTheSession();
    void unauthorizedPullKeepsTheEventsForTheNextCycle_data();
    void unauthorizedPullKeepsTheEventsForTheNextCycle();
    void failedEventsPullKeepsEvents_data();
    void failedEventsPullKeepsEvents();
    void offlineWithStoredSessionStaysSignedIn();
    void storedSessionExpiry_data();
    void storedSessionExpiry();
    void triggersDuringACycleStartNothing();
    void cloudRowsPullEvery540Seconds();
    void signOutHereThenRefreshSignsInAgain();
    void demoStartSendsNothing();
    void signInAnswers_data();
    void signInAnswers();
    void supersededSignInIsIgnored();
    void signInDuringACycleStartsNoSecond();
};

// Starts with a keyring and no stored session, so the whole path is used: trade, save, settings
// and events pulls, then the cloud rows. The later tests each change one part of this path.
void tst_CalendarFeedCycle::goodCycleTradesSavesAndPulls()
{
    FeedWorld world;
    world.seedKeyring();
    world.goodTrade(QStringLiteral("sess-1"), QStringLiteral("a@b.example"));
    world.prefsAnswer({{QStringLiteral("lead"), 5}});
    world.eventsAnswer({meeting(QStringLiteral("m1"), QStringLiteral("2025-03-14T11:00:00Z"))});
    QVERIFY(world.cycle());

    // The vault holds the traded session as {"t", "e", "x"}.
    const auto item =
        world.keychain->find(QString::fromLatin1(SessionVault::service), QStringLiteral("session"));
    QVERIFY(item);
    const QJsonObject stored = QJsonDocument::fromJson(item->data).object();
    QCOMPARE(stored.value(QStringLiteral("t")).toString(), QStringLiteral("sess-1"));
    QCOMPARE(stored.value(QStringLiteral("e")).toString(), QStringLiteral("a@b.example"));
    // An exact comparison works because the test's clock stands still during the cycle. The traded
    // session is valid for 86400 seconds, one day from that clock's time.
    QCOMPARE(stored.value(QStringLiteral("x")).toDouble(), world.nowSeconds() + 86400);

    for (const QString &path : {prefsPath, eventsPath}) {
        const auto sent = world.web.requestsTo(path);
        QVERIFY(!sent.isEmpty());
        QCOMPARE(sent.first().headers.value("authorization"), QByteArray("Bearer sess-1"));
        QCOMPARE(sent.first().headers.value("accept"), QByteArray("application/json"));
    }
    // The first events request is the near window that fills the feed, up to the midnight that
    // begins the 16th. The second one, counted below, asks for the wider range of the cloud rows,
    // so taking last() here would check the wrong window.
    const auto window = world.web.requestsTo(eventsPath).first();
    QCOMPARE(window.query.queryItemValue(QStringLiteral("start")), QStringLiteral("2025-03-14T09:00:00Z"));
    QCOMPARE(window.query.queryItemValue(QStringLiteral("end")), QStringLiteral("2025-03-16T00:00:00Z"));

    QCOMPARE(world.feed.signIn(), SignIn::signedIn(QStringLiteral("a@b.example")));
    QCOMPARE(world.feed.events().size(), 1);
    QCOMPARE(world.feed.alertPrefs().value(QStringLiteral("lead")).toInt(), 5);
    QCOMPARE(world.feed.lastSync(), world.now);
    QCOMPARE(world.feed.revision(), 1);
    QVERIFY(CalendarRecords::recorded().contains(QStringLiteral("succeeded sync")));
    // The cloud rows came with the first cycle; the handled pull follows on its own.
    QCOMPARE(world.web.requestsTo(eventsPath).size(), 2);
    QVERIFY(QTest::qWaitFor(
        [&] { return !world.web.requestsTo(QStringLiteral("/api/calendar/alerts/handled")).isEmpty(); },
        tessel::test::mustComeMs));
}

void tst_CalendarFeedCycle::slowKeychainNeverHoldsTheMainThread()
{
    FeedWorld world;
    world.seedKeyring();
    world.goodTrade(QStringLiteral("sess-1"), QStringLiteral("a@b.example"));
    world.prefsAnswer({{QStringLiteral("lead"), 5}});
    world.eventsAnswer({meeting(QStringLiteral("m1"), QStringLiteral("2025-03-14T11:00:00Z"))});
    // A keychain that takes two seconds over every call, as a slow secret service does, and that sees
    // the main thread's loop turn while each call is on its way.
    auto turns = std::make_shared<std::atomic<int>>(0);
    // The pulse lives on the main thread and fires only when that thread's event loop runs, which
    // makes its count a measure of whether the loop is free.
    QTimer pulse;
    pulse.setInterval(10);
    connect(&pulse, &QTimer::timeout, [turns] { ++*turns; });
    pulse.start();
    // Wraps the world's own keychain, so the keyring seeded above is still found through the slow
    // backend.
    const auto slow = std::make_shared<LoopWatchingKeychain>(world.keychain, turns);
    Keychain::setBackend(slow);
    // Taken after the seeding, so that keychain calls made on the main thread by the setup don't
    // count against the feed.
    const int guiCallsBefore = Keychain::guiThreadCalls();

    // The long limit is needed because the calls add up: ten calls one after another already take
    // at least 20 seconds.
    QVERIFY(world.cycle(60000));
    // The trade, the vault and the pulls all happened, and the main thread never stood still for them.
    QCOMPARE(world.feed.signIn(), SignIn::signedIn(QStringLiteral("a@b.example")));
    QCOMPARE(world.feed.events().size(), 1);
    // Keychain work may still be under way when the cycle has ended, so the store is looked at
    // only after it has gone idle.
    QVERIFY(test::waitUntilKeychainIdle());
    QCOMPARE(world.keychain->find(QString::fromLatin1(SessionVault::service), QStringLiteral("session"))
                 .has_value(),
             true);
    // Guards the two checks after it: if the slow backend had not been used at all, zero stuck
    // calls would prove nothing.
    QVERIFY(slow->calls() > 0);
    QCOMPARE(slow->stuck(), 0);
    QCOMPARE(Keychain::guiThreadCalls(), guiCallsBefore);
    // The backend is set through a static call and would outlast this test, so the quick one is
    // put back.
    Keychain::setBackend(world.keychain);
}

// Each row is a trade that yields no session. An empty note or record means that none may be
// written: a missing keyring leaves a note but no record, an unreachable hub a record but no note,
// and a refusal leaves both.
void tst_CalendarFeedCycle::exchangeOutcomes_data()
{
    QTest::addColumn<bool>("keyring");
    QTest::addColumn<int>("hubStatus");
    QTest::addColumn<QByteArray>("hubBody");
    QTest::addColumn<SignIn>("signIn");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("record");

    QTest::addRow("no keyring") << false << 200 << QByteArray() << SignIn::noKeyring()
                                << QStringLiteral("sign-in: no Kestrano keyring on this computer")
                                << QString();
    QTest::addRow("refused with reason")
        << true << 401 << QByteArray(R"({"reason":"revoked"})") << SignIn::refused(QStringLiteral("revoked"))
        << QStringLiteral("sign-in refused: revoked") << QStringLiteral("failed signin keyring_refused");
    QTest::addRow("hub down") << true << 503 << QByteArray("{}")
                              << SignIn::offline(QStringLiteral("account hub 503")) << QString()
                              << QStringLiteral("failed network hub_unreachable");
}

void tst_CalendarFeedCycle::exchangeOutcomes()
{
    QFETCH(bool, keyring);
    QFETCH(int, hubStatus);
    QFETCH(QByteArray, hubBody);
    QFETCH(SignIn, signIn);
    QFETCH(QString, note);
    QFETCH(QString, record);
    FeedWorld world;
    if (keyring) world.seedKeyring();
    world.hub.on("POST", handoffPath, FakeReply::json(hubBody, hubStatus));
    // The notes gather across tests, so the check below looks only at those added from here on.
    const qsizetype notesBefore = Diag::lines().size();
    QVERIFY(world.cycle());

    QCOMPARE(world.feed.signIn(), signIn);
    const QStringList notes = Diag::lines().mid(notesBefore);
    QCOMPARE(notes, note.isEmpty() ? QStringList() : QStringList{note});
    QCOMPARE(CalendarRecords::recorded(), record.isEmpty() ? QStringList() : QStringList{record});
    // Without a session there is nothing to pull with, so the web server must not see a single
    // request.
    QVERIFY(world.web.requests().isEmpty());
    QVERIFY(!SessionVault::load());

    // Nothing remembers a refusal: the next cycle trades again.
    if (keyring) {
        QVERIFY(world.cycle());
        // Two trades after two cycles also shows that a failed trade isn't repeated within its own
        // cycle.
        QCOMPARE(world.hub.requestsTo(handoffPath).size(), 2);
    }
}

void tst_CalendarFeedCycle::unauthorizedPullEndsTheSession_data()
{
    QTest::addColumn<int>("prefsStatus");
    QTest::addColumn<int>("eventsStatus");
    QTest::addRow("settings 401, events 200") << 401 << 200;
    QTest::addRow("settings 200, events 401") << 200 << 401;
}

// One 401 is enough, whichever of the two pulls gets it. The other pull's good answer must then be
// dropped too, which is why both rows expect the same empty feed.
void tst_CalendarFeedCycle::unauthorizedPullEndsTheSession()
{
    QFETCH(int, prefsStatus);
    QFETCH(int, eventsStatus);
    FeedWorld world;
    // An expiry of 0 stands for unknown, and such a session is used as it is. The cycle therefore
    // goes to the pulls without a trade, and the 401 meets the stored token.
    world.seedSession(QStringLiteral("sess-old"), QStringLiteral("a@b.example"), 0);
    world.prefsAnswer({{QStringLiteral("lead"), 10}}, prefsStatus);
    world.eventsAnswer({meeting(QStringLiteral("m1"), QStringLiteral("2025-03-14T11:00:00Z"))}, eventsStatus);
    const qsizetype notesBefore = Diag::lines().size();
    QVERIFY(world.cycle());

    QVERIFY(!SessionVault::load());
    QCOMPARE(world.feed.signIn(), SignIn::unknown());
    QCOMPARE(Diag::lines().mid(notesBefore),
             QStringList{QStringLiteral("session ended by the server; trading the keyring again")});
    // Revision 0 and no sync time show that no answer was applied, not even the meeting that came
    // with status 200 in the first row.
    QCOMPARE(world.feed.revision(), 0);
    QVERIFY(world.feed.events().isEmpty());
    QVERIFY(world.feed.alertPrefs().isEmpty());
    QVERIFY(!world.feed.lastSync());
    QVERIFY(CalendarRecords::recorded().isEmpty());
}

void tst_CalendarFeedCycle::unauthorizedPullKeepsTheEventsForTheNextCycle_data()
{
    // What the next cycle's trade of the keyring answers, and what it leaves.
    QTest::addColumn<QString>("trade");
    QTest::addColumn<SignIn>("reached");
    QTest::addColumn<QStringList>("events");
    QTest::addRow("a new session") << QStringLiteral("ok") << SignIn::signedIn(QStringLiteral("a@b.example"))
                                   << QStringList{QStringLiteral("Meeting m2")};
    QTest::addRow("refused") << QStringLiteral("refused") << SignIn::refused(QStringLiteral("revoked"))
                             << QStringList();
    // This row matches neither branch in the test, so no keyring is ever seeded and the trade
    // finds none.
    QTest::addRow("no keyring any more") << QStringLiteral("none") << SignIn::noKeyring() << QStringList();
}

// The server ends the session: the events read before stay, and with them the alerts' JSON and the
// revision the alerts read, until the next cycle has traded the keyring again and says what is shown.
void tst_CalendarFeedCycle::unauthorizedPullKeepsTheEventsForTheNextCycle()
{
    QFETCH(QString, trade);
    QFETCH(SignIn, reached);
    QFETCH(QStringList, events);
    FeedWorld world;
    world.seedSession(QStringLiteral("sess-old"), QStringLiteral("a@b.example"), 0);
    world.prefsAnswer({{QStringLiteral("lead"), 10}});
    world.eventsAnswer({meeting(QStringLiteral("m1"), QStringLiteral("2025-03-14T11:00:00Z"))});
    QVERIFY(world.cycle());
    QCOMPARE(world.feed.events().size(), 1);
    const QString raw = world.feed.rawEventsJSON();
    const qint64 revision = world.feed.revision();

    // The events answer stays good here, so the 401 on the settings alone must leave m1, its JSON
    // and the revision as they were.
    world.prefsAnswer({{QStringLiteral("lead"), 10}}, 401);
    QVERIFY(world.cycle());
    QVERIFY(!SessionVault::load());
    QCOMPARE(world.feed.signIn(), SignIn::unknown());
    QCOMPARE(world.feed.events().size(), 1);
    QCOMPARE(world.feed.events().first().title, QStringLiteral("Meeting m1"));
    QCOMPARE(world.feed.rawEventsJSON(), raw);
    QCOMPARE(world.feed.revision(), revision);
    QVERIFY(world.feed.showsMeetings());

    // The web answers are good again and now carry m2. Whether it is shown depends on the trade
    // alone: a new session replaces m1 with m2, while a refusal or a missing keyring clears the
    // list.
    world.prefsAnswer({{QStringLiteral("lead"), 10}});
    world.eventsAnswer({meeting(QStringLiteral("m2"), QStringLiteral("2025-03-14T12:00:00Z"))});
    if (trade == QLatin1String("ok")) {
        world.seedKeyring();
        world.goodTrade(QStringLiteral("sess-new"), QStringLiteral("a@b.example"));
    } else if (trade == QLatin1String("refused")) {
        world.seedKeyring();
        world.hub.on("POST", handoffPath, FakeReply::json(R"({"reason":"revoked"})", 401));
    }
    QVERIFY(world.cycle());
    QCOMPARE(world.feed.signIn(), reached);
    QStringList shown;
    for (const DayEvent &e : world.feed.events())
        shown << e.title;
    QCOMPARE(shown, events);
    QCOMPARE(world.feed.showsMeetings(), !events.isEmpty());
    if (events.isEmpty()) QCOMPARE(world.feed.rawEventsJSON(), QStringLiteral("[]"));
}

// Status 200 isn't enough for a good pull: the body must be an object whose "events" is an array.
// A bad body is recorded with the status it came with, hence "events_200" for a failure.
void tst_CalendarFeedCycle::failedEventsPullKeepsEvents_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("record");
    QTest::addRow("500") << 500 << QByteArray("{}") << QStringLiteral("failed sync events_500");
    QTest::addRow("array body") << 200 << QByteArray(R"([{"id":"x"}])")
                                << QStringLiteral("failed sync events_200");
    QTest::addRow("not JSON") << 200 << QByteArray("oops") << QStringLiteral("failed sync events_200");
    QTest::addRow("events not an array")
        << 200 << QByteArray(R"({"events":{}})") << QStringLiteral("failed sync events_200");
}

void tst_CalendarFeedCycle::failedEventsPullKeepsEvents()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, record);
    FeedWorld world;
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("a@b.example"), 0);
    world.prefsAnswer({{QStringLiteral("lead"), 1}});
    world.eventsAnswer({meeting(QStringLiteral("m1"), QStringLiteral("2025-03-14T11:00:00Z"))});
    QVERIFY(world.cycle());
    const QList<DayEvent> shown = world.feed.events();
    const std::optional<QDateTime> synced = world.feed.lastSync();
    // The good first cycle left records of its own, and the final check compares the whole list.
    CalendarRecords::clearRecorded();

    // Moving the clock makes a wrongly updated sync time visible. At 120 seconds the cloud rows
    // aren't due yet either, so no second failure mixes in.
    world.now = world.now.addSecs(120);
    world.prefsAnswer({{QStringLiteral("lead"), 2}});
    world.web.on("GET", eventsPath, FakeReply::json(body, status));
    QVERIFY(world.cycle());
    QCOMPARE(world.feed.signIn(), SignIn::signedIn(QStringLiteral("a@b.example")));
    QCOMPARE(world.feed.events(), shown);
    QCOMPARE(world.feed.lastSync(), synced);
    QCOMPARE(world.feed.revision(), 1);
    // The settings answer still applies.
    QCOMPARE(world.feed.alertPrefs().value(QStringLiteral("lead")).toInt(), 2);
    QCOMPARE(CalendarRecords::recorded(), QStringList{record});
}

// A server that can't be reached is no verdict on the session, unlike a 401: the vault and the
// sign-in state stay, and the failure is recorded with 0 in place of an HTTP status.
void tst_CalendarFeedCycle::offlineWithStoredSessionStaysSignedIn()
{
    FeedWorld world;
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("a@b.example"), 0);
    QString dead;
    {
        test::FakeServer gone;
        dead = gone.baseUrl();
    }
    qputenv("TESSEL_WEB_URL", dead.toUtf8());
    QVERIFY(world.cycle());
    QCOMPARE(world.feed.signIn(), SignIn::signedIn(QStringLiteral("a@b.example")));
    QCOMPARE(CalendarRecords::recorded(), QStringList{QStringLiteral("failed sync events_0")});
    QVERIFY(SessionVault::load());
}

// The limit is 300 seconds and includes its own edge: a session with exactly 300 left is used, one
// with 299 is traded again.
void tst_CalendarFeedCycle::storedSessionExpiry_data()
{
    QTest::addColumn<double>("expAhead"); // seconds after now; NaN: exp 0
    QTest::addColumn<bool>("traded");
    QTest::addRow("expiry unknown (0) is used") << qQNaN() << false;
    QTest::addRow("300 s ahead is used") << 300.0 << false;
    QTest::addRow("299 s ahead is traded again") << 299.0 << true;
    QTest::addRow("expired is traded again") << -10.0 << true;
}

void tst_CalendarFeedCycle::storedSessionExpiry()
{
    QFETCH(double, expAhead);
    QFETCH(bool, traded);
    FeedWorld world;
    // The keyring and a good trade are in place for every row, so when "sess-old" is used it is by
    // choice and not because nothing else was to be had.
    world.seedKeyring();
    world.goodTrade(QStringLiteral("sess-new"));
    world.prefsAnswer({});
    world.eventsAnswer({});
    // NaN marks the row with unknown expiry and must be tested with qIsNaN, since it compares
    // unequal even to itself. The other rows count from the world's clock, so 299 stays 299
    // however long the setup takes.
    world.seedSession(QStringLiteral("sess-old"), QStringLiteral("a@b.example"),
                      qIsNaN(expAhead) ? 0 : world.nowSeconds() + expAhead);
    QVERIFY(world.cycle());
    QCOMPARE(world.hub.requestsTo(handoffPath).size(), traded ? 1 : 0);
    QCOMPARE(world.web.requestsTo(prefsPath).first().headers.value("authorization"),
             traded ? QByteArray("Bearer sess-new") : QByteArray("Bearer sess-old"));
    QCOMPARE(SessionVault::load()->token, traded ? QStringLiteral("sess-new") : QStringLiteral("sess-old"));
}

// Covers a manual refresh, a network report, a wake and the start while one cycle is running. The
// triggers are dropped and not queued, or a second cycle would follow the first.
void tst_CalendarFeedCycle::triggersDuringACycleStartNothing()
{
    FeedWorld world;
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("a@b.example"), 0);
    world.prefsAnswer({});
    world.eventsAnswerLate(400);

    // The spy has to exist before the refresh, as it sees only signals emitted after it was made.
    QSignalSpy finished(&world.feed, &CalendarFeed::cycleFinished);
    world.feed.refresh();
    QVERIFY(world.feed.inflight());
    // Both pulls have now reached the server and the events answer is held back for 400 ms, which
    // keeps the cycle open while the triggers arrive.
    QVERIFY(world.web.waitForRequests(2));
    world.feed.refresh();
    world.feed.pathReported(true);
    emit WakeWatcher::shared().didWake();
    world.feed.start(); // its own first cycle is dropped too; the timer and observers come up
    QVERIFY(finished.wait(tessel::test::mustComeMs));
    // Leaves time for a wrongly queued cycle to show itself before the counts are checked.
    QTest::qWait(100);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(world.web.requestsTo(prefsPath).size(), 1);
    QVERIFY(!world.feed.inflight());
    const auto timers = world.feed.findChildren<QTimer *>();
    // A single repeating check every 120000 ms, two minutes, drives the feed after start().
    QCOMPARE(timers.size(), 1);
    QCOMPARE(timers.first()->interval(), 120000);
    QVERIFY(timers.first()->isActive());

    // The next trigger after the end starts a new cycle.
    emit WakeWatcher::shared().didWake();
    QVERIFY(finished.wait(tessel::test::mustComeMs));
    QCOMPARE(world.web.requestsTo(prefsPath).size(), 2);
    // A report that the network is gone must not start a cycle, so the count of settings requests
    // stays at two.
    world.feed.pathReported(false);
    QTest::qWait(100);
    QCOMPARE(world.web.requestsTo(prefsPath).size(), 2);
}

void tst_CalendarFeedCycle::cloudRowsPullEvery540Seconds()
{
    FeedWorld world;
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("a@b.example"), 0);
    world.prefsAnswer({});
    world.eventsAnswer({meeting(QStringLiteral("m1"), QStringLiteral("2025-03-14T11:00:00Z"))});
    // Counts the rows pulls sent, failed ones included. They are told apart from the near window
    // by their start, midnight of the 13th, and each match adds one because the comparison is
    // added as a number.
    auto cloudPulls = [&] {
        int count = 0;
        for (const auto &request : world.web.requestsTo(eventsPath))
            count += request.query.queryItemValue(QStringLiteral("start")) ==
                     QStringLiteral("2025-03-13T00:00:00Z");
        return count;
    };
    // The count of replacements is static and may already hold those of earlier tests, so only the
    // difference is checked.
    const int replacedBefore = calendar::TesselCalendarPrefs::cloudReplacements();
    QVERIFY(world.cycle());
    QCOMPARE(cloudPulls(), 1);
    QCOMPARE(calendar::TesselCalendarPrefs::cloudFrom(), QDateTime(QDate(2025, 3, 13), QTime(0, 0), Qt::UTC));
    QCOMPARE(calendar::TesselCalendarPrefs::cloudTo(), QDateTime(QDate(2025, 3, 28), QTime(0, 0), Qt::UTC));
    QCOMPARE(calendar::TesselCalendarPrefs::cloudRows().size(), 1);
    QCOMPARE(calendar::TesselCalendarPrefs::cloudReplacements(), replacedBefore + 1);
    QCOMPARE(world.web.requestsTo(eventsPath).last().query.queryItemValue(QStringLiteral("end")),
             QStringLiteral("2025-03-28T00:00:00Z"));

    // 300 seconds after the first rows pull is less than 540, so this cycle reads just the near
    // window.
    world.now = world.now.addSecs(300);
    QVERIFY(world.cycle());
    QCOMPARE(cloudPulls(), 1);
    world.now = world.now.addSecs(241); // 541 s after the good pull
    QVERIFY(world.cycle());
    QCOMPARE(cloudPulls(), 2);

    // A failed rows pull only notes it; the cycle still counts as synced and the next one tries again.
    world.now = world.now.addSecs(600);
    // The answers are used in order of request: the near window gets the empty list, the rows pull
    // the 502, and the next cycle's near window the third answer.
    world.web.onSequence("GET", eventsPath,
                         {FakeReply::json(R"({"events":[]})"), FakeReply::json("{}", 502),
                          FakeReply::json(R"({"events":[]})")});
    QVERIFY(world.cycle());
    QCOMPARE(test::lastNote(), QStringLiteral("window read 502"));
    QCOMPARE(world.feed.lastSync(), world.now);
    QVERIFY(world.cycle());
    // The four are the first pull, the one at 541 seconds, the failed one and its retry. The clock
    // didn't move before the retry, so a failed pull doesn't start a new wait of 540 seconds.
    QCOMPARE(cloudPulls(), 4);
}

// Signing out empties the vault and the events but keeps the keyring and the alert settings. That
// is why the next cycle can sign in again by a trade, and why the new token differs from the old
// one.
void tst_CalendarFeedCycle::signOutHereThenRefreshSignsInAgain()
{
    FeedWorld world;
    world.seedKeyring();
    world.seedSession(QStringLiteral("sess-old"), QStringLiteral("a@b.example"), 0);
    world.goodTrade(QStringLiteral("sess-new"), QStringLiteral("a@b.example"));
    world.prefsAnswer({{QStringLiteral("lead"), 5}});
    world.eventsAnswer({meeting(QStringLiteral("m1"), QStringLiteral("2025-03-14T11:00:00Z"))});
    QVERIFY(world.cycle());
    const qint64 revision = world.feed.revision();

    world.feed.signOutHere();
    QVERIFY(!SessionVault::load());
    QCOMPARE(world.feed.signIn(), SignIn::unknown());
    QVERIFY(world.feed.events().isEmpty());
    QCOMPARE(world.feed.rawEventsJSON(), QStringLiteral("[]"));
    // Clearing the events counts as a change, so whoever follows the revision learns that the list
    // is now empty.
    QCOMPARE(world.feed.revision(), revision + 1);
    QCOMPARE(world.feed.alertPrefs().value(QStringLiteral("lead")).toInt(), 5);

    QVERIFY(world.cycle());
    QCOMPARE(world.feed.signIn(), SignIn::signedIn(QStringLiteral("a@b.example")));
    QCOMPARE(SessionVault::load()->token, QStringLiteral("sess-new"));
}

// The keyring is seeded so that a real cycle could trade. That both servers stay silent then comes
// from the demo mode, which must be set before start() and shows six events of its own.
void tst_CalendarFeedCycle::demoStartSendsNothing()
{
    FeedWorld world;
    world.seedKeyring();
    world.feed.setDemo(true);
    world.feed.start();
    world.feed.refresh();
    world.feed.signInWithKestrano();
    emit WakeWatcher::shared().didWake();
    QTest::qWait(200);
    QCOMPARE(world.feed.events().size(), 6);
    QVERIFY(!world.feed.inflight());
    QVERIFY(!world.feed.signingIn());
    // No timer exists in demo mode, so nothing can start a cycle later either.
    QVERIFY(world.feed.findChildren<QTimer *>().isEmpty());
    QVERIFY(world.web.requests().isEmpty());
    QVERIFY(world.hub.requests().isEmpty());
}

// An empty token or error is passed on as no value at all. Neither of them means the user closed
// the sign-in, which counts as a cancel but not as a failure in the records.
void tst_CalendarFeedCycle::signInAnswers_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("stat");
    QTest::addColumn<QStringList>("records");
    QTest::addRow("cancelled") << QString() << QString()
                               << QStringLiteral("sign-in: Continue with Kestrano ended (closed)")
                               << QStringLiteral("signin.cancel")
                               << QStringList{QStringLiteral("tried signin")};
    QTest::addRow("failed") << QString() << QStringLiteral("The hub said no.")
                            << QStringLiteral("sign-in: Continue with Kestrano ended (The hub said no.)")
                            << QStringLiteral("signin.cancel")
                            << QStringList{QStringLiteral("tried signin"),
                                           QStringLiteral("failed signin signin_error")};
    QTest::addRow("signed in") << QStringLiteral("acct") << QString()
                               << QStringLiteral("sign-in: Continue with Kestrano finished")
                               << QStringLiteral("signin.ok")
                               << QStringList{QStringLiteral("tried signin"),
                                              QStringLiteral("succeeded signin")};
}

void tst_CalendarFeedCycle::signInAnswers()
{
    QFETCH(QString, token);
    QFETCH(QString, error);
    QFETCH(QString, note);
    QFETCH(QString, stat);
    QFETCH(QStringList, records);
    FeedWorld world;
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("a@b.example"), 0);
    world.prefsAnswer({});
    world.eventsAnswer({});
    std::function<void(std::optional<QString>, std::optional<QString>)> answer;
    // Keeps the completion instead of opening a real sign-in, so the test decides when and how the
    // attempt ends.
    world.feed.setSignInStarter([&](auto completion) { answer = completion; });

    world.feed.signInWithKestrano();
    QVERIFY(world.feed.signingIn());
    QCOMPARE(Stats::recorded(), QStringList{QStringLiteral("signin.start")});
    // Made before the answer is given, because a token starts a cycle whose end would otherwise be
    // missed.
    QSignalSpy finished(&world.feed, &CalendarFeed::cycleFinished);
    answer(token.isEmpty() ? std::nullopt : std::optional<QString>(token),
           error.isEmpty() ? std::nullopt : std::optional<QString>(error));
    QVERIFY(!world.feed.signingIn());
    QCOMPARE(test::lastNote(), note);
    QCOMPARE(Stats::recorded(), QStringList({QStringLiteral("signin.start"), stat}));
    if (token.isEmpty()) {
        QCOMPARE(CalendarRecords::recorded(), records);
        // A cancelled or failed attempt must leave the session that was there untouched.
        QCOMPARE(SessionVault::load()->token, QStringLiteral("sess-1"));
        QVERIFY(!world.feed.inflight());
    } else {
        // The old product session goes and a cycle trades the new account's keyring (none here).
        QVERIFY(finished.wait(tessel::test::mustComeMs));
        // The cycle that follows may add records of its own, so only the first two, which belong
        // to the sign-in, are compared.
        QCOMPARE(CalendarRecords::recorded().mid(0, 2), records);
        // The seeded session was still usable, so ending up without a keyring proves that it was
        // removed before the cycle began.
        QCOMPARE(world.feed.signIn(), SignIn::noKeyring());
    }
}

// Each new attempt retires the one before it, and an answer counts only if it belongs to the
// latest. Otherwise a late cancel from the first window would end the second sign-in while it is
// still open.
void tst_CalendarFeedCycle::supersededSignInIsIgnored()
{
    FeedWorld world;
    QList<std::function<void(std::optional<QString>, std::optional<QString>)>> answers;
    world.feed.setSignInStarter([&](auto completion) { answers.append(completion); });
    world.feed.signInWithKestrano();
    world.feed.signInWithKestrano(); // a sign-in that never came back does not lock the button
    QCOMPARE(answers.size(), 2);
    const qsizetype notes = Diag::lines().size();

    answers.first()(std::nullopt, std::nullopt); // the retired attempt's late answer
    QVERIFY(world.feed.signingIn());
    QCOMPARE(Diag::lines().size(), notes);
    QVERIFY(!Stats::recorded().contains(QStringLiteral("signin.cancel")));

    answers.last()(std::nullopt, std::nullopt);
    QVERIFY(!world.feed.signingIn());
    // Two attempts were answered but one cancel is counted: the retired one left no trace in the
    // notes or the stats.
    QCOMPARE(Stats::recorded().count(QStringLiteral("signin.cancel")), 1);
}

// The sign-in succeeds while the events answer is still held back. Its own refresh is dropped like
// any other trigger, yet the vault is emptied at once, so a later cycle has to trade the keyring.
void tst_CalendarFeedCycle::signInDuringACycleStartsNoSecond()
{
    FeedWorld world;
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("a@b.example"), 0);
    world.prefsAnswer({});
    world.eventsAnswerLate(300);
    std::function<void(std::optional<QString>, std::optional<QString>)> answer;
    world.feed.setSignInStarter([&](auto completion) { answer = completion; });

    QSignalSpy finished(&world.feed, &CalendarFeed::cycleFinished);
    world.feed.refresh();
    QVERIFY(world.web.waitForRequests(2));
    world.feed.signInWithKestrano();
    answer(QStringLiteral("acct"), std::nullopt);
    QVERIFY(finished.wait(tessel::test::mustComeMs));
    QTest::qWait(100);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(world.web.requestsTo(prefsPath).size(), 1);
    // The running cycle finished with the session it had; the vault was emptied for the next one.
    QCOMPARE(world.feed.signIn(), SignIn::signedIn(QStringLiteral("a@b.example")));
    QVERIFY(!SessionVault::load());
}

// Starts a QCoreApplication, which gives the timers, signals and fake servers an event loop
// without needing a display. The moc file is included below because the Q_OBJECT class is declared
// in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_CalendarFeedCycle)
#include "tst_CalendarFeedCycle.moc"
