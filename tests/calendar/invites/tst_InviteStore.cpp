/*
 * Runs InviteStore against a fake web service, a movable clock and the settings, and checks the
 * status, invitations, accounts and answers it then reports. A typical test creates a WindowWorld,
 * seeds a session, scripts the suite and accounts replies, and only then builds the store and
 * loads it through loadStore. The world comes first because the store's requests, session and time
 * are taken from it. Tests about remembered answers skip the web and write the record through
 * InviteRecord or straight into Defaults. Launch arguments given to the store's constructor choose
 * dry-run, fixture or reset behaviour.
 */
#include "calendar/invites/InviteRecord.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/shell/WindowTestWorld.h"
#include "platform/Defaults.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTimeZone>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::FakeReply;
using tessel::test::WindowWorld;

namespace {
// A load that goes to the web asks for both paths. The reply to this one decides the store's
// status, while the other only feeds problems().
const QString storeSuitePath = QStringLiteral("/api/calendar/suite");
const QString storeAccountsPath = QStringLiteral("/api/calendar/accounts");

// Rows get the ids e1, e2 and so on, and share one calendar and one start. Their share keys
// therefore differ by title alone, so two equal titles would make the keys clash.
QByteArray suiteOf(const QStringList &titles)
{
    QJsonArray rows;
    int n = 0;
    for (const QString &title : titles)
        rows.append(QJsonObject{{"id", QStringLiteral("e%1").arg(++n)},
                                {"calendarId", "c"},
                                {"title", title},
                                {"start", "2025-03-20T15:00:00Z"},
                                {"reply", true}});
    return QJsonDocument(QJsonObject{{"invites", rows}}).toJson(QJsonDocument::Compact);
}

// Every row has needsReconnect set to true, so each account given here passes the filter and
// should appear in problems().
QByteArray accountsOf(const QStringList &accounts)
{
    QJsonArray rows;
    for (const QString &account : accounts)
        rows.append(QJsonObject{{"account", account}, {"needsReconnect", true}});
    return QJsonDocument(QJsonObject{{"extra", rows}}).toJson(QJsonDocument::Compact);
}

QStringList titles(const QList<Invite> &invites)
{
    QStringList found;
    for (const Invite &invite : invites)
        found << invite.title;
    return found;
}

// True means that the load called back, not that it went well: a failed or signed-out load returns
// true as well. Callers have to check status() themselves.
bool loadStore(InviteStore &store)
{
    bool done = false;
    store.load([&] { done = true; });
    return QTest::qWaitFor([&] { return done; }, tessel::test::mustComeMs);
}

// The values follow the order of Invite's members. Several neighbours have the same type, such as
// the three texts at the front and the two flags before the link, so reordering the members could
// swap them here without a compile error.
Invite inviteOf(const QString &id, const QString &calendar, const QString &title, bool reply = true)
{
    return {id,          calendar, title, QDateTime(QDate(2025, 3, 20), QTime(15, 0), QTimeZone::utc()),
            false,       {},       false, reply,
            std::nullopt};
}
} // namespace

// Loading the invitations and accounts, renewing a refused session once, and what the views ask of
// the store.
class tst_InviteStore : public QObject
{
    Q_OBJECT
private slots:
    void loadOutcomes_data();
    void loadOutcomes();
    void failedReloadKeepsTheList();
    void withoutTokenSignsOut();
    void suiteRefusedThenRenewed();
    void suiteRefusedTwiceSignsOut();
    void accountsRefusedWithoutRenewal();
    void olderLoadFinishingLaterChangesNothing();
    void rememberedAnswersLeaveOpenFor14Days();
    void wrongShapedRecordReadsEmpty();
    void sameShareKeyMatchesNone();
    void answerForShare();
    void fixtureMode();
    void resetQARemovesItsEightKeys();
};

void tst_InviteStore::loadOutcomes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("titles");
    QTest::addRow("two rows") << 200 << suiteOf({"A", "B"}) << int(InviteStore::Status::ready)
                              << QStringList{"A", "B"};
    // An empty list is a good answer and ends in ready; the next row, a 200 without the invites
    // key, ends in failed with an equally empty list. Only the status tells the two apart.
    QTest::addRow("empty array") << 200 << QByteArray(R"({"invites":[]})") << int(InviteStore::Status::ready)
                                 << QStringList{};
    QTest::addRow("no invites key") << 200 << QByteArray(R"({"list":[]})") << int(InviteStore::Status::failed)
                                    << QStringList{};
    QTest::addRow("not JSON") << 200 << QByteArray("oops") << int(InviteStore::Status::failed)
                              << QStringList{};
    // The body holds a readable row, but with status 500 it must not reach the list.
    QTest::addRow("500") << 500 << suiteOf({"A"}) << int(InviteStore::Status::failed) << QStringList{};
}

void tst_InviteStore::loadOutcomes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, kind);
    QFETCH(QStringList, titles);
    WindowWorld world;
    world.seedSession(QStringLiteral("sess"), HandledSync::expiryText(world.nowSeconds() + 3600));
    world.web.on("GET", storeSuitePath, FakeReply::json(body, status));
    world.web.on("GET", storeAccountsPath, FakeReply::json(accountsOf({"a@example.com"})));
    InviteStore store({});
    // Building the store does not start a load; it stays idle until load() is called.
    QCOMPARE(store.status().kind, InviteStore::Status::idle);
    QSignalSpy statuses(&store, &InviteStore::statusChanged);
    QVERIFY(loadStore(store));
    QCOMPARE(int(store.status().kind), kind);
    if (kind == InviteStore::Status::failed)
        QCOMPARE(store.status().message,
                 QStringLiteral("Check your connection, then pull down to try again."));
    // The local QStringList named titles hides the helper function, so the helper has to be called
    // with the leading colons.
    QCOMPARE(::titles(store.invites()), titles);
    // Holds for the failed rows too: the accounts reply is taken over on its own, whatever became
    // of the suite.
    QCOMPARE(store.problems(), (QList<SyncProblem>{{"a@example.com"}}));
    QCOMPARE(statuses.size(), 2); // loading, then the outcome
    QCOMPARE(world.web.requestsTo(storeSuitePath).first().headers.value("authorization"),
             QByteArray("Bearer sess"));
}

void tst_InviteStore::failedReloadKeepsTheList()
{
    WindowWorld world;
    world.seedSession(QStringLiteral("sess"), HandledSync::expiryText(world.nowSeconds() + 3600));
    // Each request takes the next reply in the list, so the first load gets row A and the second
    // gets "{}", which has no invites list and counts as failed.
    world.web.onSequence("GET", storeSuitePath, {FakeReply::json(suiteOf({"A"})), FakeReply::json("{}")});
    // The second accounts reply is a 500. It leaves the earlier problems standing, just as the
    // failed suite leaves the earlier invitations.
    world.web.onSequence("GET", storeAccountsPath,
                         {FakeReply::json(accountsOf({"x@example.com"})), FakeReply::text("no", 500)});
    InviteStore store({});
    QVERIFY(loadStore(store));
    QVERIFY(loadStore(store));
    QCOMPARE(store.status().kind, InviteStore::Status::failed);
    QCOMPARE(titles(store.invites()), QStringList{"A"});
    QCOMPARE(store.problems(), (QList<SyncProblem>{{"x@example.com"}}));
}

void tst_InviteStore::withoutTokenSignsOut()
{
    WindowWorld world; // no session, no keyring
    InviteStore store({});
    QVERIFY(loadStore(store));
    QCOMPARE(store.status().kind, InviteStore::Status::signedOut);
    QVERIFY(store.invites().isEmpty());
    // With neither a session nor a way to get one, the store gives up before it sends anything.
    QVERIFY(world.web.requests().isEmpty());
}

// The suite answers 401 to the old session, the keyring lets the store trade for a new one, and
// both GETs are then sent again with the new token.
void tst_InviteStore::suiteRefusedThenRenewed()
{
    WindowWorld world;
    world.seedSession(QStringLiteral("old"), HandledSync::expiryText(world.nowSeconds() + 3600));
    world.seedKeyring();
    world.goodTrade();
    world.web.onSequence("GET", storeSuitePath,
                         {FakeReply::json("{}", 401), FakeReply::json(suiteOf({"Fresh"}))});
    // The first accounts reply is a good one, yet it is thrown away with the refused suite: after
    // the renewal only the account of the second reply is listed.
    world.web.onSequence(
        "GET", storeAccountsPath,
        {FakeReply::json(accountsOf({"old@example.com"})), FakeReply::json(accountsOf({"new@example.com"}))});
    InviteStore store({});
    QVERIFY(loadStore(store));
    QCOMPARE(store.status().kind, InviteStore::Status::ready);
    QCOMPARE(titles(store.invites()), QStringList{"Fresh"});
    QCOMPARE(store.problems(), (QList<SyncProblem>{{"new@example.com"}}));
    const auto suites = world.web.requestsTo(storeSuitePath);
    QCOMPARE(suites.size(), 2);
    QCOMPARE(suites.at(0).headers.value("authorization"), QByteArray("Bearer old"));
    QCOMPARE(suites.at(1).headers.value("authorization"), QByteArray("Bearer win-sess"));
    QCOMPARE(world.web.requestsTo(storeAccountsPath).size(), 2);
}

void tst_InviteStore::suiteRefusedTwiceSignsOut()
{
    WindowWorld world;
    world.seedSession(QStringLiteral("old"), HandledSync::expiryText(world.nowSeconds() + 3600));
    world.seedKeyring();
    world.goodTrade();
    // This reply stands for every request, so the renewed session is refused too. A store that
    // kept renewing would show up below as more than two suite requests.
    world.web.on("GET", storeSuitePath, FakeReply::json("{}", 401));
    world.web.on("GET", storeAccountsPath, FakeReply::json(accountsOf({"a@example.com"})));
    InviteStore store({});
    QVERIFY(loadStore(store));
    QCOMPARE(store.status().kind, InviteStore::Status::signedOut);
    // The accounts reply named one account, but a store that is signed out lists no problems.
    QVERIFY(store.problems().isEmpty());
    QCOMPARE(world.web.requestsTo(storeSuitePath).size(), 2); // never more than one repetition
}

// A 401 on the accounts alone does not sign the user out. The new suite is still shown, and the
// problems of the load before stay.
void tst_InviteStore::accountsRefusedWithoutRenewal()
{
    WindowWorld world;
    world.seedSession(QStringLiteral("sess"), HandledSync::expiryText(world.nowSeconds() + 3600));
    world.web.on("GET", storeSuitePath, FakeReply::json(suiteOf({"A"})));
    world.web.on("GET", storeAccountsPath, FakeReply::json(accountsOf({"kept@example.com"})));
    InviteStore store({});
    QVERIFY(loadStore(store));
    // Scripting the same path again replaces the earlier reply, so the second load sees B.
    world.web.on("GET", storeSuitePath, FakeReply::json(suiteOf({"B"})));
    world.web.on("GET", storeAccountsPath, FakeReply::json("{}", 401));
    QVERIFY(loadStore(store)); // no keyring: the refused session cannot be renewed
    QCOMPARE(store.status().kind, InviteStore::Status::ready);
    QCOMPARE(titles(store.invites()), QStringList{"B"});
    QCOMPARE(store.problems(), (QList<SyncProblem>{{"kept@example.com"}}));
    // One suite request for each of the two loads: without a renewal nothing is sent again.
    QCOMPARE(world.web.requestsTo(storeSuitePath).size(), 2);
}

void tst_InviteStore::olderLoadFinishingLaterChangesNothing()
{
    WindowWorld world;
    world.seedSession(QStringLiteral("sess"), HandledSync::expiryText(world.nowSeconds() + 3600));
    FakeReply slow = FakeReply::json(suiteOf({"Stale"}));
    // Holds back the first load's suite reply for 600 ms, long enough for the second load to
    // finish ahead of it.
    slow.delayMs = 600;
    world.web.onSequence("GET", storeSuitePath, {slow, FakeReply::json(suiteOf({"New"}))});
    world.web.on("GET", storeAccountsPath, FakeReply::json(accountsOf({})));
    InviteStore store({});
    bool firstDone = false;
    bool secondDone = false;
    store.load([&] { firstDone = true; });
    // Both requests of the first load must have arrived before the second load starts. Otherwise
    // the second load could take the slow reply from the sequence, and the test would check the
    // wrong order.
    QVERIFY(world.web.waitForRequests(2));
    store.load([&] { secondDone = true; });
    // The overtaken load still calls back, though its result is dropped, so a caller waiting on it
    // is not left hanging. Waiting for both also makes sure that the stale reply has come in
    // before the list is checked.
    QVERIFY(QTest::qWaitFor([&] { return firstDone && secondDone; }, tessel::test::mustComeMs));
    QCOMPARE(titles(store.invites()), QStringList{"New"});
    QCOMPARE(store.status().kind, InviteStore::Status::ready);
}

void tst_InviteStore::rememberedAnswersLeaveOpenFor14Days()
{
    WindowWorld world;
    // In a dry run the store reads the separate record that remember() fills when its first
    // argument is true.
    InviteStore store({QStringLiteral("-rsvpDryRun")});
    const Invite a = inviteOf("a", "c", "A");
    InviteRecord::remember(true, a.key(), QStringLiteral("accepted"), a.share());
    QVERIFY(!InviteRecord::read(false).contains(a.key())); // the real record is untouched
    QCOMPARE(store.answered().value(a.key()), QStringLiteral("accepted"));
    // 14 days are 14 * 86400 = 1209600 seconds. One second short of that the answer still counts;
    // one second later, at exactly 14 days, it is gone.
    world.now = world.now.addSecs(1209600 - 1);
    QCOMPARE(store.answered().size(), 1);
    world.now = world.now.addSecs(1);
    QVERIFY(store.answered().isEmpty());
}

void tst_InviteStore::wrongShapedRecordReadsEmpty()
{
    WindowWorld world;
    const QString moment = HandledSync::expiryText(world.nowSeconds());
    // An entry is a list of texts: the answer, the moment and the share key. The number 5 in the
    // second entry breaks that type, and the whole record then reads as empty, including the good
    // entry c|a.
    Defaults::standard().setValue(QStringLiteral("rsvp.answered"),
                                  QVariantMap{{"c|a", QVariantList{"accepted", moment, "t:a|1"}},
                                              {"c|b", QVariantList{"declined", 5}}});
    QVERIFY(InviteRecord::read(false).isEmpty());
    // Here every item is a text, so the record as a whole can be read and only the unusable
    // entries go: one with "soon" as its moment and no share key, and one holding nothing but the
    // answer.
    Defaults::standard().setValue(QStringLiteral("rsvp.answered"),
                                  QVariantMap{{"c|a", QVariantList{"accepted", moment, "t:a|1"}},
                                              {"c|b", QVariantList{"declined", "soon"}},
                                              {"c|c", QVariantList{"declined"}}});
    QCOMPARE(InviteRecord::read(false).keys(), QStringList{"c|a"});
}

// "sync " folds to "sync" and 15:00:30 floors to 15:00, so the first two rows both have the key
// "t:sync|29041380". They are still separate invitations, because their calendars differ.
void tst_InviteStore::sameShareKeyMatchesNone()
{
    WindowWorld world;
    world.seedSession(QStringLiteral("sess"), HandledSync::expiryText(world.nowSeconds() + 3600));
    const QByteArray body = R"({"invites":[
        {"id":"1","calendarId":"work","title":"Sync","start":"2025-03-20T15:00:00Z","reply":true},
        {"id":"1","calendarId":"home","title":"sync ","start":"2025-03-20T15:00:30Z","reply":true},
        {"id":"2","calendarId":"work","title":"Other","start":"2025-03-20T15:00:00Z"}]})";
    world.web.on("GET", storeSuitePath, FakeReply::json(body));
    world.web.on("GET", storeAccountsPath, FakeReply::json(accountsOf({"a@example.com"})));
    InviteStore store({});
    QVERIFY(loadStore(store));
    const QString share = store.invites().first().share();
    QCOMPARE(store.invites().at(1).share(), share);
    // With two candidates the store returns neither, since picking the first could answer the
    // wrong invitation.
    QVERIFY(!store.invite(share).has_value());
    QCOMPARE(store.invite(store.invites().at(2).share())->id, QStringLiteral("2"));
    QCOMPARE(store.badge(), 4); // three open (one cannot be answered here) and one account
}

void tst_InviteStore::answerForShare()
{
    WindowWorld world;
    world.seedSession(QStringLiteral("sess"), HandledSync::expiryText(world.nowSeconds() + 3600));
    world.web.on("GET", storeSuitePath, FakeReply::json(suiteOf({"Held one"})));
    world.web.on("GET", storeAccountsPath, FakeReply::json(accountsOf({})));
    InviteStore store({QStringLiteral("-rsvpDryRun")});
    // Ten minutes to undo keep the answer below held for the whole test, so it is found as a held
    // answer and not as a remembered one.
    store.setUndoSeconds(600);
    QVERIFY(loadStore(store));
    const Invite held = store.invites().first();
    store.answer(held, RSVP::tentative);
    // A held answer already takes the invitation out of open(), and invite() no longer finds it by
    // its share key, but answer() does.
    QVERIFY(store.open().isEmpty());
    QCOMPARE(store.answer(held.share()), RSVP(RSVP::tentative));
    QVERIFY(!store.invite(held.share()).has_value());

    // Remembered: the newest of two entries with one share key stands.
    const QString share = QStringLiteral("t:gone|5");
    // A dry-run store reads this key. The two entries for the same share were made 60 and 30
    // seconds ago, so the accepted one wins by its moment. The third holds "Maybe", which is a
    // display word and not a raw value, and so gives no answer.
    Defaults::standard().setValue(
        QStringLiteral("rsvp.answered.qa"),
        QVariantMap{
            {"a|1", QVariantList{"declined", HandledSync::expiryText(world.nowSeconds() - 60), share}},
            {"b|1", QVariantList{"accepted", HandledSync::expiryText(world.nowSeconds() - 30), share}},
            {"c|1", QVariantList{"Maybe", HandledSync::expiryText(world.nowSeconds()), "t:odd|1"}}});
    QCOMPARE(store.answer(share), RSVP(RSVP::accepted));
    QVERIFY(!store.answer(QStringLiteral("t:odd|1")).has_value());
    QVERIFY(!store.answer(QStringLiteral("t:none|0")).has_value());
    // The tentative answer is still being held at this point; it is taken back before the store
    // goes out of scope.
    store.undo();
}

// No session is seeded and nothing is scripted, yet the load ends in ready: the fixtures stand in
// for both replies, and neither the web nor the hub sees a request.
void tst_InviteStore::fixtureMode()
{
    WindowWorld world;
    InviteStore store({QStringLiteral("-fixtureInvites")});
    QVERIFY(store.fixtures());
    QSignalSpy statuses(&store, &InviteStore::statusChanged);
    QVERIFY(loadStore(store));
    QCOMPARE(store.status().kind, InviteStore::Status::ready);
    QCOMPARE(statuses.size(), 1); // straight to ready
    QCOMPARE(titles(store.invites()),
             (QStringList{"TEST Weekly check-in", "TEST Dinner with a member", "TEST Board prep",
                          "TEST Team offsite", "TEST Outlook review"}));
    QCOMPARE(store.problems(), (QList<SyncProblem>{{"test@example.com"}}));
    // Five invitations and one account. The last invitation counts although it cannot be answered
    // here.
    QCOMPARE(store.badge(), 6);
    const Invite last = store.invites().last();
    QVERIFY(!last.reply);
    QVERIFY(last.link && last.link->scheme() == QLatin1String("https"));
    QVERIFY(store.invites().at(3).allDay);
    // The fixture dates hang on the world's clock and the local zone: the first is tomorrow at
    // 13:00, the second three days ahead at 19:30. Comparing with fixed dates would break as soon
    // as the clock moved.
    const QDate today = world.now.toLocalTime().date();
    QCOMPARE(store.invites().first().start.toLocalTime(), QDateTime(today.addDays(1), QTime(13, 0)));
    QCOMPARE(store.invites().at(1).start.toLocalTime(), QDateTime(today.addDays(3), QTime(19, 30)));
    QVERIFY(world.web.requests().isEmpty());
    QVERIFY(world.hub.requests().isEmpty());
}

// Keys are matched by their full names, not by prefix: "rsvp.answered.qa" goes while
// "rsvp.answered" stays, and the same holds for "hidden.events.qa" and "hidden.events".
void tst_InviteStore::resetQARemovesItsEightKeys()
{
    WindowWorld world;
    const QStringList reset{"rsvp.answered.qa", "rsvp.held",    "rsvp.log",  "calendar.writes.dry",
                            "hidden.events.qa", "templates.qa", "drafts.qa", "signin.dismissed"};
    const QStringList kept{"rsvp.answered", "rsvp.sent", "hidden.events", "theme.id"};
    for (const QString &key : reset + kept)
        Defaults::standard().setValue(key, QStringLiteral("x"));
    // A store without the argument must leave all twelve keys alone, which shows that it is the
    // argument, not the construction, that clears them.
    InviteStore plain({});
    for (const QString &key : reset + kept)
        QVERIFY2(Defaults::standard().contains(key), qPrintable(key));
    // The keys are removed in the constructor; no load is needed.
    InviteStore store({QStringLiteral("-resetQA")});
    for (const QString &key : reset)
        QVERIFY2(!Defaults::standard().contains(key), qPrintable(key));
    for (const QString &key : kept)
        QVERIFY2(Defaults::standard().contains(key), qPrintable(key));
    // Compares the order as well, so a new reset key has to be added at the same place in both
    // lists.
    QCOMPARE(InviteRecord::resetKeys(), reset);
}

// The test class is declared in a .cpp file, so its generated moc code has to be included below;
// without it the program does not link.
QTEST_MAIN(tst_InviteStore)
#include "tst_InviteStore.moc"
