/*
 * Runs the calendar feed against a fake server and checks what it posts, what it keeps locally and
 * when it leaves the network alone. Each test builds its own FeedWorld, queues the server's
 * answers before it acts on the feed, then waits for a request, a note or a callback and reads the
 * result back. State shows up in several places: the feed's settings dictionary, the handled
 * outbox in Defaults, the session vault and the shared AlertController. Requests are logged for
 * the life of a world, so counts of them build up from step to step within a test.
 */
#include "menubar/alerts/AlertController.h"
#include "menubar/feed/FeedTestWorld.h"
#include "platform/Defaults.h"

using namespace tessel;
using namespace tessel::menubar;
using tessel::test::eventsPath;
using tessel::test::FakeReply;
using tessel::test::FeedWorld;
using tessel::test::handledOutbox;
using tessel::test::handledPath;
using tessel::test::jsonText;
using tessel::test::prefsPath;

namespace {
// Filters by method because one path serves both reads and writes: the cycle in signInWithSettings
// reads the settings with GET, and that request would otherwise be counted as a save. The order of
// requestsTo is kept, so first() and last() on the result follow the log.
QList<test::RecordedRequest> posts(const test::FakeServer &server, const QString &path)
{
    QList<test::RecordedRequest> found;
    for (const auto &request : server.requestsTo(path))
        if (request.method == "POST") found << request;
    return found;
}

// A signed-in feed whose settings hold lead, scope and snooze.
void signInWithSettings(FeedWorld &world)
{
    // The session and both answers must be in place before the cycle runs. Tests that follow count
    // on exactly these four keys: a save that adds one new key posts five.
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("a@b.example"), 0);
    world.prefsAnswer({{QStringLiteral("lead"), 2.5},
                       {QStringLiteral("scope"), QStringLiteral("smart")},
                       {QStringLiteral("snooze"), 5},
                       {QStringLiteral("chime"), true}});
    world.eventsAnswer({});
    QVERIFY(world.cycle());
}
} // namespace

// Alert settings saved back, handled-alert marks both ways, and the month card with its cache.
class tst_CalendarFeedSync : public QObject
{
    Q_OBJECT
private slots:
    // Fixes the time zone for the whole run, so that nothing computed in local time depends on the
    // machine.
    void initTestCase() { test::setTimeZone("UTC"); }
    void saveOverlaysAtOnceAndPostsTheWhole();
    void saveSendsWholeLists();
    void failedSaveKeepsTheLocalChange();
    void saveWithoutSessionOrInDemoSendsNothing_data();
    void saveWithoutSessionOrInDemoSendsNothing();
    void pullReplacesTheWholeDictionary();
    void outboxKeepsTheNewest20();
    void flushOutcomes();
    void keysQueuedMeanwhileSurvive();
    void pullSkipsNonNumbersAndMerges();
    void demoNeitherPostsNorPulls();
    void monthCache();
    void monthFailures();
    void demoMonthCopies();
};

void tst_CalendarFeedSync::saveOverlaysAtOnceAndPostsTheWhole()
{
    FeedWorld world;
    signInWithSettings(world);
    // The answer differs on purpose from what gets posted: lead is 1 instead of 2.5, and scope and
    // chime are missing. That tells the local overlay, which has four keys, from the server's view
    // taken over later, which has two.
    FakeReply answer = FakeReply::json(
        jsonText({{QStringLiteral("prefs"),
                   QJsonObject{{QStringLiteral("alerts"),
                                QJsonObject{{QStringLiteral("snooze"), 10}, {QStringLiteral("lead"), 1}}},
                               {QStringLiteral("other"), 1}}}}));
    answer.delayMs = 200;
    world.web.on("POST", prefsPath, answer);

    world.feed.saveAlertPrefs({{QStringLiteral("snooze"), 10}});
    // Read straight after the call, with no wait, so the new value can only come from the local
    // overlay. The untouched scope shows that the one-key map was merged and did not replace the
    // dictionary.
    QCOMPARE(world.feed.alertPrefs().value(QStringLiteral("snooze")).toInt(), 10);
    QCOMPARE(world.feed.alertPrefs().value(QStringLiteral("scope")).toString(), QStringLiteral("smart"));
    QVERIFY(
        QTest::qWaitFor([&] { return !posts(world.web, prefsPath).isEmpty(); }, tessel::test::mustComeMs));
    const auto sent = posts(world.web, prefsPath).first();
    QCOMPARE(sent.headers.value("authorization"), QByteArray("Bearer sess-1"));
    QCOMPARE(sent.headers.value("content-type"), QByteArray("application/json"));
    QVERIFY(!sent.headers.contains("accept"));
    // Only snooze was passed in, yet the body carries all four settings under "alerts". Comparing
    // the whole object also proves that no further top-level key is sent.
    QCOMPARE(QJsonDocument::fromJson(sent.body).object(),
             QJsonObject(
                 {{QStringLiteral("alerts"), QJsonObject{{QStringLiteral("lead"), 2.5},
                                                         {QStringLiteral("scope"), QStringLiteral("smart")},
                                                         {QStringLiteral("snooze"), 10},
                                                         {QStringLiteral("chime"), true}}}}));
    // The server's view after the save replaces the dictionary.
    QVERIFY(QTest::qWaitFor([&] { return world.feed.alertPrefs().size() == 2; }, tessel::test::mustComeMs));
    QCOMPARE(world.feed.alertPrefs().value(QStringLiteral("lead")).toInt(), 1);
}

void tst_CalendarFeedSync::saveSendsWholeLists()
{
    FeedWorld world;
    signInWithSettings(world);
    world.web.on("POST", prefsPath, FakeReply::json("{}"));
    // The two saves follow each other with no wait between them, so the second builds on the
    // overlay left by the first and not on a server answer. Each still makes its own post.
    world.feed.saveAlertPrefs({{QStringLiteral("calendarsOff"), QVariantList{QStringLiteral("c1")}}});
    world.feed.saveAlertPrefs(
        {{QStringLiteral("calendarsOff"), QVariantList{QStringLiteral("c1"), QStringLiteral("c2")}}});
    QVERIFY(
        QTest::qWaitFor([&] { return posts(world.web, prefsPath).size() == 2; }, tessel::test::mustComeMs));
    const QJsonObject alerts = QJsonDocument::fromJson(posts(world.web, prefsPath).last().body)
                                   .object()
                                   .value(QStringLiteral("alerts"))
                                   .toObject();
    // A list is replaced as one value: the result is c1, c2 and not c1, c1, c2 as appending would
    // give.
    QCOMPARE(alerts.value(QStringLiteral("calendarsOff")).toArray(),
             QJsonArray({QStringLiteral("c1"), QStringLiteral("c2")}));
    // The four settings from the sign-in plus calendarsOff.
    QCOMPARE(alerts.size(), 5);
}

void tst_CalendarFeedSync::failedSaveKeepsTheLocalChange()
{
    FeedWorld world;
    signInWithSettings(world);
    world.web.on("POST", prefsPath, FakeReply::json(R"({"error":"x"})", 500));
    world.feed.saveAlertPrefs({{QStringLiteral("chime"), false}});
    QVERIFY(QTest::qWaitFor([&] { return test::lastNote() == QStringLiteral("prefs save answered 500"); },
                            tessel::test::mustComeMs));
    // The sign-in set chime to true, so false here means the refused save was not rolled back.
    QCOMPARE(world.feed.alertPrefs().value(QStringLiteral("chime")), QVariant(false));

    // A 401 to a save leaves the session to the next cycle.
    world.web.on("POST", prefsPath, FakeReply::json("{}", 401));
    world.feed.saveAlertPrefs({{QStringLiteral("chime"), true}});
    QVERIFY(QTest::qWaitFor([&] { return test::lastNote() == QStringLiteral("prefs save answered 401"); },
                            tessel::test::mustComeMs));
    QVERIFY(SessionVault::load());
}

void tst_CalendarFeedSync::saveWithoutSessionOrInDemoSendsNothing_data()
{
    QTest::addColumn<QString>("situation");
    // In each row the feed first signs in and pulls settings, so the row's own change is what
    // stops the post. The last row empties the vault directly, without telling the feed.
    QTest::addRow("demo") << QStringLiteral("demo");
    QTest::addRow("signed out") << QStringLiteral("signed out");
    QTest::addRow("vault emptied") << QStringLiteral("no session");
}

void tst_CalendarFeedSync::saveWithoutSessionOrInDemoSendsNothing()
{
    QFETCH(QString, situation);
    FeedWorld world;
    signInWithSettings(world);
    if (situation == QLatin1String("demo"))
        world.feed.setDemo(true);
    else if (situation == QLatin1String("signed out"))
        world.feed.signOutHere();
    else
        SessionVault::clear();
    world.feed.saveAlertPrefs({{QStringLiteral("lead"), 10}});
    // The change is kept locally even when it can't be sent.
    QCOMPARE(world.feed.alertPrefs().value(QStringLiteral("lead")).toInt(), 10);
    // A request that must not come can't be waited for, so the test gives it a fixed time to turn
    // up. The posts() filter matters here, since the sign-in cycle has already read the same path.
    QTest::qWait(100);
    QVERIFY(posts(world.web, prefsPath).isEmpty());
}

void tst_CalendarFeedSync::pullReplacesTheWholeDictionary()
{
    FeedWorld world;
    signInWithSettings(world);
    // Makes sure chime is there beforehand; otherwise its absence after the pull would prove
    // nothing.
    QVERIFY(world.feed.alertPrefs().contains(QStringLiteral("chime")));
    // A lead of 0 must survive as a value and not count as missing, and a key the feed has no use
    // for in this test must be carried along unchanged.
    world.prefsAnswer({{QStringLiteral("lead"), 0}, {QStringLiteral("futureKey"), QStringLiteral("kept")}});
    QVERIFY(world.cycle());
    QCOMPARE(world.feed.alertPrefs(), (QVariantMap{{QStringLiteral("lead"), 0},
                                                   {QStringLiteral("futureKey"), QStringLiteral("kept")}}));

    // A settings answer without prefs.alerts keeps what there was.
    world.web.on("GET", prefsPath, FakeReply::json(R"({"prefs":{"alerts":[1]}})"));
    QVERIFY(world.cycle());
    // Here alerts is an array and not an object, so the two keys from the previous pull stay.
    QCOMPARE(world.feed.alertPrefs().size(), 2);
}

void tst_CalendarFeedSync::outboxKeepsTheNewest20()
{
    FeedWorld world;
    for (int i = 1; i <= 21; ++i)
        world.feed.recordHandled(QStringLiteral("k%1").arg(i));
    // Keys k1 to k21 are recorded; the 21st pushes out the oldest, which leaves k2 to k21.
    QCOMPARE(handledOutbox().size(), 20);
    QCOMPARE(handledOutbox().first(), QStringLiteral("k2"));
    QCOMPARE(handledOutbox().last(), QStringLiteral("k21"));
    // k5 is still queued. Recording it again neither adds a copy nor moves it to the end, so k21
    // stays last and nothing else is pushed out.
    world.feed.recordHandled(QStringLiteral("k5"));
    QCOMPARE(handledOutbox().size(), 20);
    QCOMPARE(handledOutbox().last(), QStringLiteral("k21"));
    QTest::qWait(50);
    QVERIFY(world.web.requests().isEmpty()); // no session: the keys wait
}

void tst_CalendarFeedSync::flushOutcomes()
{
    FeedWorld world;
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("a@b.example"), 0);
    world.web.on("POST", handledPath, FakeReply::json("{}", 500));
    world.feed.recordHandled(QStringLiteral("a"));
    QVERIFY(
        QTest::qWaitFor([&] { return posts(world.web, handledPath).size() == 1; }, tessel::test::mustComeMs));
    // The count above rises when the server gets the request, which can be before the feed has
    // handled the 500. The pause lets that answer arrive, so the check covers the outbox after the
    // failure.
    QTest::qWait(50);
    QCOMPARE(handledOutbox(), QStringList{QStringLiteral("a")});

    // Queueing a key already queued changes nothing but still flushes, posting everything waiting.
    world.web.on("POST", handledPath, FakeReply::json("{}"));
    world.feed.recordHandled(QStringLiteral("a"));
    QVERIFY(QTest::qWaitFor([&] { return handledOutbox().isEmpty(); }, tessel::test::mustComeMs));
    QCOMPARE(posts(world.web, handledPath).size(), 2);
    const auto last = posts(world.web, handledPath).last();
    QCOMPARE(QJsonDocument::fromJson(last.body).object(),
             QJsonObject({{QStringLiteral("keys"), QJsonArray{QStringLiteral("a")}}}));
    QCOMPARE(last.headers.value("authorization"), QByteArray("Bearer sess-1"));
    QCOMPARE(last.headers.value("content-type"), QByteArray("application/json"));
    QCOMPARE(test::lastNote(), QStringLiteral("handled: sent 1"));
}

void tst_CalendarFeedSync::keysQueuedMeanwhileSurvive()
{
    FeedWorld world;
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("a@b.example"), 0);
    FakeReply slow = FakeReply::json("{}");
    slow.delayMs = 300;
    // The first post is held for 300 ms to leave time for queueing another key. The 503 lined up
    // behind it keeps a later post from emptying the outbox before it is checked.
    world.web.onSequence("POST", handledPath, {slow, FakeReply::json("{}", 503)});
    // Written to Defaults directly because recordHandled would start a flush of its own for each
    // key.
    Defaults::standard().setValue(QStringLiteral("handledOutbox"),
                                  QVariantList{QStringLiteral("a"), QStringLiteral("b")});
    bool flushed = false;
    world.feed.flushHandled([&] { flushed = true; });
    // The post with a and b must have left before c is queued, or c could travel with them.
    QVERIFY(world.web.waitForRequests(1));
    world.feed.recordHandled(QStringLiteral("c"));
    QVERIFY(QTest::qWaitFor([&] { return flushed; }, tessel::test::mustComeMs));
    // Success removes just the keys that were posted. Clearing the whole outbox at this point
    // would lose c, which the server has not accepted.
    QCOMPARE(handledOutbox(), QStringList{QStringLiteral("c")});
    QCOMPARE(test::lastNote(), QStringLiteral("handled: sent 2"));
}

void tst_CalendarFeedSync::pullSkipsNonNumbersAndMerges()
{
    FeedWorld world;
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("a@b.example"), 0);
    // Two numbers, one of them fractional, then a text and a null: the first two become marks and
    // the others are skipped without spoiling the rest.
    world.web.on(
        "GET", handledPath,
        FakeReply::json(
            R"({"handled":{"feed-one":1741946400000,"feed-two":1741946400123.5,"feed-text":"soon","feed-null":null}})"));
    Defaults::standard().setValue(QStringLiteral("handledOutbox"), QVariantList{QStringLiteral("mine")});
    world.web.on("POST", handledPath, FakeReply::json("{}"));
    // The controller is shared across tests, so its tick count is compared with this starting
    // value and not with a fixed number.
    const int ticks = AlertController::shared().ticks();
    bool done = false;
    world.feed.pullHandled([&] { done = true; });
    QVERIFY(QTest::qWaitFor([&] { return done; }, tessel::test::mustComeMs));

    // This computer's own keys went first.
    QCOMPARE(world.web.requests().first().method, QByteArray("POST"));
    const auto gets = world.web.requestsTo(handledPath).last();
    QCOMPARE(gets.method, QByteArray("GET"));
    QCOMPARE(gets.headers.value("accept"), QByteArray("application/json"));
    const QVariantMap dismissed = AlertController::shared().state();
    const auto markOf = [&](const QString &key) { return dismissed.value(key).toMap(); };
    QCOMPARE(markOf(QStringLiteral("feed-one")).value(QStringLiteral("t")).toDouble(), 1741946400000.0);
    QCOMPARE(markOf(QStringLiteral("feed-two")).value(QStringLiteral("t")).toDouble(), 1741946400123.5);
    QCOMPARE(markOf(QStringLiteral("feed-one")).value(QStringLiteral("dismissed")), QVariant(true));
    QVERIFY(!dismissed.contains(QStringLiteral("feed-text")));
    QVERIFY(!dismissed.contains(QStringLiteral("feed-null")));
    // One tick for the whole pull, although two marks were merged.
    QCOMPARE(AlertController::shared().ticks(), ticks + 1);
    QVERIFY(Stats::recorded().contains(QStringLiteral("alert.handledElsewhere")));

    // A 401 to the pull changes nothing here; the cycle deals with it.
    world.web.on("GET", handledPath, FakeReply::json("{}", 401));
    done = false;
    world.feed.pullHandled([&] { done = true; });
    QVERIFY(QTest::qWaitFor([&] { return done; }, tessel::test::mustComeMs));
    QVERIFY(SessionVault::load());
    // Still one above the starting value: the refused pull merged nothing and caused no tick.
    QCOMPARE(AlertController::shared().ticks(), ticks + 1);
}

void tst_CalendarFeedSync::demoNeitherPostsNorPulls()
{
    FeedWorld world;
    // A session is present, so demo mode alone is what keeps the feed off the network.
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("a@b.example"), 0);
    world.feed.setDemo(true);
    world.feed.recordHandled(QStringLiteral("k"));
    bool pulled = false;
    world.feed.pullHandled([&] { pulled = true; });
    // Checked with no wait: in demo mode the callback runs before pullHandled returns, so a caller
    // that waits for it isn't left hanging.
    QVERIFY(pulled);
    QTest::qWait(100);
    QVERIFY(world.web.requests().isEmpty());
    QCOMPARE(handledOutbox(), QStringList{QStringLiteral("k")});
}

void tst_CalendarFeedSync::monthCache()
{
    FeedWorld world;
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("a@b.example"), 0);
    world.eventsAnswer({QJsonObject{{QStringLiteral("id"), QStringLiteral("b")},
                                    {QStringLiteral("start"), QStringLiteral("2025-03-20T10:00:00Z")}},
                        QJsonObject{{QStringLiteral("id"), QStringLiteral("a")},
                                    {QStringLiteral("start"), QStringLiteral("2025-03-02T10:00:00Z")}},
                        QJsonObject{{QStringLiteral("id"), QStringLiteral("x")},
                                    {QStringLiteral("layer"), QStringLiteral("no")},
                                    {QStringLiteral("start"), QStringLiteral("2025-03-03T10:00:00Z")}}});
    const QDateTime from(QDate(2025, 3, 1), QTime(0, 0), Qt::UTC);
    const QDateTime to(QDate(2025, 4, 1), QTime(0, 0), Qt::UTC);
    // The outer optional says whether the callback has run, the inner one whether it brought
    // events. Without the two levels, a failed read would look like one still under way. A plain
    // QTest::qFail is used because QVERIFY returns without a value, which this lambda can't do.
    auto ask = [&](const QDateTime &f, const QDateTime &t) {
        std::optional<std::optional<QList<DayEvent>>> answer;
        world.feed.monthEvents(f, t, [&](std::optional<QList<DayEvent>> events) { answer = events; });
        if (!QTest::qWaitFor([&] { return answer.has_value(); }, tessel::test::mustComeMs))
            QTest::qFail("the month's events never answered", __FILE__, __LINE__);
        return answer.value_or(std::nullopt);
    };
    const auto first = ask(from, to);
    QVERIFY(first);
    // Three events are served and two come back: x, with layer "no", is left out. The rest are
    // ordered by start, so a on 2 March precedes b on 20 March, and each id is joined with its
    // start.
    QCOMPARE(first->size(), 2);
    QCOMPARE(first->first().id, QStringLiteral("a|2025-03-02T10:00:00Z"));
    QCOMPARE(world.web.requests().size(), 1);
    QCOMPARE(world.web.requests().first().query.queryItemValue(QStringLiteral("start")),
             QStringLiteral("2025-03-01T00:00:00Z"));

    // At 599 seconds the answer still comes from the cache and the request count stays at 1. One
    // second more makes 600, and the same range is asked for again.
    world.now = world.now.addSecs(599);
    QCOMPARE(ask(from, to), first);
    QCOMPARE(world.web.requests().size(), 1);
    world.now = world.now.addSecs(1);
    QCOMPARE(ask(from, to), first);
    QCOMPARE(world.web.requests().size(), 2);

    // Another range asks at once and takes the cache's place.
    const auto other = ask(to, to.addMonths(1));
    QVERIFY(other);
    QCOMPARE(world.web.requests().size(), 3);
    // The key is the range's start and end in UTC, joined with no separator. There is a single
    // entry, so April has replaced March.
    QCOMPARE(world.feed.monthCache()->key, QStringLiteral("2025-04-01T00:00:00Z2025-05-01T00:00:00Z"));
    // The month pull leaves the published state alone.
    QCOMPARE(world.feed.revision(), 0);
}

void tst_CalendarFeedSync::monthFailures()
{
    FeedWorld world;
    const QDateTime from(QDate(2025, 3, 1), QTime(0, 0), Qt::UTC);
    bool answered = false;
    world.feed.monthEvents(from, from.addMonths(1), [&](std::optional<QList<DayEvent>> events) {
        answered = true;
        QVERIFY(!events);
    });
    QVERIFY(answered); // no session: nothing, at once
    QVERIFY(world.web.requests().isEmpty());

    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("a@b.example"), 0);
    world.web.on("GET", eventsPath, FakeReply::json("{}", 401));
    answered = false;
    world.feed.monthEvents(from, from.addMonths(1), [&](std::optional<QList<DayEvent>> events) {
        answered = true;
        QVERIFY(!events);
    });
    QVERIFY(QTest::qWaitFor([&] { return answered; }, tessel::test::mustComeMs));
    QCOMPARE(test::lastNote(), QStringLiteral("month read 401"));
    QVERIFY(SessionVault::load());
    // A failed read leaves no cache entry, so the failure can't be served later as an answer.
    QVERIFY(!world.feed.monthCache());
}

void tst_CalendarFeedSync::demoMonthCopies()
{
    FeedWorld world;
    world.feed.setDemo(true);
    world.feed.start();
    std::optional<QList<DayEvent>> copies;
    world.feed.monthEvents(world.now, world.now.addDays(30),
                           [&](std::optional<QList<DayEvent>> events) { copies = events; });
    // Demo copies are handed over before monthEvents returns, hence no wait.
    QVERIFY(copies);
    QCOMPARE(copies->size(), 30);
    // Six demo events times five day offsets make the 30 copies, grouped by event. For i = 13, 13
    // / 5 picks event 2 and 13 % 5 picks the offset -4, so that copy starts four days before its
    // source.
    const QStringList offsets = {QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("6"),
                                 QStringLiteral("-4"), QStringLiteral("9")};
    for (int i = 0; i < 30; ++i) {
        const DayEvent &source = world.feed.events().at(i / 5);
        const DayEvent &copy = copies->at(i);
        QCOMPARE(copy.id, source.id + QLatin1Char('-') + offsets.at(i % 5));
        QCOMPARE(copy.start, source.start.addDays(offsets.at(i % 5).toInt()));
        QCOMPARE(copy.title, source.title);
    }
    // The dash that joins id and offset meets the minus sign of -4, so the double dash is
    // expected.
    QVERIFY(copies->at(3).id.endsWith(QStringLiteral("--4")));
    QVERIFY(world.web.requests().isEmpty());
}

// No GUI is needed, but the core application is: its event loop delivers the replies while the
// tests wait.
QTEST_GUILESS_MAIN(tst_CalendarFeedSync)
#include "tst_CalendarFeedSync.moc"
