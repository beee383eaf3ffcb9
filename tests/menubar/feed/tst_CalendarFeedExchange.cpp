/*
 * Trades a stored keyring for a web session and checks both the outcome and the requests behind
 * it. A POST to the hub's /native/web-handoff yields an sso_token, which a POST to
 * /auth/kestrano/keyring turns into sess, email and exp. Each test builds its own FeedWorld,
 * registers the fake replies it needs and then calls trade(), which waits for the asynchronous
 * result. Replies and stored values must be in place before trade() runs, and the fake servers'
 * request logs are read after it. Values in Defaults carry over from one trade to the next within
 * a world, which the last test relies on.
 */
#include "menubar/feed/FeedTestWorld.h"
#include "platform/Defaults.h"

using namespace tessel;
using namespace tessel::menubar;
using tessel::test::FakeReply;
using tessel::test::FeedWorld;
using tessel::test::jsonText;

// The feed's keyring trade: hub hand-off, then the web service's session, each answer's outcome and the
// fields sent.
class tst_CalendarFeedExchange : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in this order. A slot ending in _data only fills the table,
    // and the slot with the same base name then runs once for each row.
    void noKeyringSendsNothing();
    void hubAnswers_data();
    void hubAnswers();
    void webAnswers_data();
    void webAnswers();
    void unreachableSides();
    void requestsCarryOriginAndKnownPerson();
    void freshPersonSendsNoPreviousFields();
    void personCidComesFromTheSsoToken();

private:
    // Plain private rather than a slot, so Qt Test does not run it as a test.
    static CalendarFeed::Exchange trade();
};

// Makes the callback interface synchronous: the event loop spins until the callback has filled the
// optional or mustComeMs has passed. On a timeout the caller gets a transient outcome with its own
// text, so a comparison fails readably instead of reading an empty optional.
CalendarFeed::Exchange tst_CalendarFeedExchange::trade()
{
    std::optional<CalendarFeed::Exchange> outcome;
    CalendarFeed::exchangeKeyring([&](const CalendarFeed::Exchange &x) { outcome = x; });
    // The condition is checked before waiting, so an answer delivered inside the call above, as
    // may happen without a keyring, is picked up too.
    if (!QTest::qWaitFor([&] { return outcome.has_value(); }, tessel::test::mustComeMs))
        return CalendarFeed::Exchange::transient(QStringLiteral("test: no answer"));
    return *outcome;
}

void tst_CalendarFeedExchange::noKeyringSendsNothing()
{
    FeedWorld world;
    QCOMPARE(trade(), CalendarFeed::Exchange::noKeyring());
    // A request that must not happen can only be ruled out after it had time to arrive. Without
    // these 50 ms of event loop the two checks below could pass too early.
    QTest::qWait(50);
    QVERIFY(world.hub.requestsTo(QStringLiteral("/native/web-handoff")).isEmpty());
    QVERIFY(world.web.requests().isEmpty());

    // A keyring item without the hub's prefix counts as none.
    world.seedKeyring(QStringLiteral("abc_not-ours"));
    QCOMPARE(trade(), CalendarFeed::Exchange::noKeyring());
}

// In this table 400, 401 and 409 end in refused, while 403, 503 and a 200 without a usable token
// end in transient. webAsked says whether the second leg may start.
void tst_CalendarFeedExchange::hubAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<CalendarFeed::Exchange>("expected");
    QTest::addColumn<bool>("webAsked");

    QTest::addRow("400 has no hand-off") << 400 << QByteArray("{}")
                                         << CalendarFeed::Exchange::refused(QStringLiteral(
                                                "the account hub has no hand-off for Tessel Calendar"))
                                         << false;
    // The reason is handed on exactly as sent, tags included, so whoever displays it receives raw
    // markup.
    QTest::addRow("409 with a reason passes it on")
        << 409 << QByteArray(R"({"reason":"another person's <b>keyring</b>"})")
        << CalendarFeed::Exchange::refused(QStringLiteral("another person's <b>keyring</b>")) << false;
    QTest::addRow("401 without a body")
        << 401 << QByteArray()
        << CalendarFeed::Exchange::refused(QStringLiteral("the account hub refused this keyring")) << false;
    // Only a string counts as a reason. The 7 is not turned into text, and the fixed wording used
    // for an empty body applies.
    QTest::addRow("401 with a number as reason")
        << 401 << QByteArray(R"({"reason":7})")
        << CalendarFeed::Exchange::refused(QStringLiteral("the account hub refused this keyring")) << false;
    QTest::addRow("403 is passing") << 403 << QByteArray("{}")
                                    << CalendarFeed::Exchange::transient(QStringLiteral("account hub 403"))
                                    << false;
    QTest::addRow("503 is passing") << 503 << QByteArray("{}")
                                    << CalendarFeed::Exchange::transient(QStringLiteral("account hub 503"))
                                    << false;
    // A 200 alone is no success: without a non-empty token the outcome is transient, and its text
    // carries the status number, here 200.
    QTest::addRow("200 with an empty sso token")
        << 200 << QByteArray(R"({"sso_token":""})")
        << CalendarFeed::Exchange::transient(QStringLiteral("account hub 200")) << false;
    // The token has to sit in a top-level object. An array holding the right object is not
    // unwrapped.
    QTest::addRow("200 with an array body")
        << 200 << QByteArray(R"([{"sso_token":"x"}])")
        << CalendarFeed::Exchange::transient(QStringLiteral("account hub 200")) << false;
    // The one row that reaches the web service. The expected session values come from the web
    // reply registered in hubAnswers(), not from this body.
    QTest::addRow("200 with a token goes on")
        << 200 << QByteArray(R"({"sso_token":"sso-1"})")
        << CalendarFeed::Exchange::ok(QStringLiteral("sess-9"), QStringLiteral("a@b.example"), 1760000000.0)
        << true;
}

void tst_CalendarFeedExchange::hubAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(CalendarFeed::Exchange, expected);
    QFETCH(bool, webAsked);
    FeedWorld world;
    world.seedKeyring();
    // The web reply is registered for the failing rows as well, so a second leg started by mistake
    // would get a proper session and show up in both checks below.
    world.hub.on("POST", QStringLiteral("/native/web-handoff"), FakeReply::json(body, status));
    world.web.on("POST", QStringLiteral("/auth/kestrano/keyring"),
                 FakeReply::json(R"({"sess":"sess-9","email":"a@b.example","exp":1760000000})"));
    QCOMPARE(trade(), expected);
    QCOMPARE(world.web.requestsTo(QStringLiteral("/auth/kestrano/keyring")).size(), webAsked ? 1 : 0);
}

// The hub succeeds in all these rows, so only the web answer varies. A non-empty sess makes a
// session; a bad email or exp falls back to an empty string or 0 instead of spoiling it.
void tst_CalendarFeedExchange::webAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<CalendarFeed::Exchange>("expected");

    QTest::addRow("whole-number exp")
        << 200 << QByteArray(R"({"sess":"s","email":"a@b.example","exp":1760000000})")
        << CalendarFeed::Exchange::ok(QStringLiteral("s"), QStringLiteral("a@b.example"), 1760000000.0);
    // exp is held as a floating-point number, so the half second survives.
    QTest::addRow("floating exp") << 200
                                  << QByteArray(R"({"sess":"s","email":"a@b.example","exp":1760000000.5})")
                                  << CalendarFeed::Exchange::ok(QStringLiteral("s"),
                                                                QStringLiteral("a@b.example"), 1760000000.5);
    QTest::addRow("no exp reads 0") << 200 << QByteArray(R"({"sess":"s","email":"a@b.example"})")
                                    << CalendarFeed::Exchange::ok(QStringLiteral("s"),
                                                                  QStringLiteral("a@b.example"), 0);
    QTest::addRow("text exp reads 0") << 200 << QByteArray(R"({"sess":"s","exp":"soon"})")
                                      << CalendarFeed::Exchange::ok(QStringLiteral("s"), QString(), 0);
    // 1e300 is far beyond any integer type, so the value is limited before use and comes back as
    // 253402300799.
    QTest::addRow("huge exp is clamped, not a crash")
        << 200 << QByteArray(R"({"sess":"s","exp":1e300})")
        << CalendarFeed::Exchange::ok(QStringLiteral("s"), QString(), 253402300799.0);
    QTest::addRow("number as e-mail reads empty")
        << 200 << QByteArray(R"({"sess":"s","email":42,"exp":5})")
        << CalendarFeed::Exchange::ok(QStringLiteral("s"), QString(), 5);
    QTest::addRow("empty sess") << 200 << QByteArray(R"({"sess":""})")
                                << CalendarFeed::Exchange::transient(QStringLiteral("Tessel Calendar 200"));
    QTest::addRow("not JSON") << 200 << QByteArray("<html>")
                              << CalendarFeed::Exchange::transient(QStringLiteral("Tessel Calendar 200"));
    QTest::addRow("401 with a reason") << 401 << QByteArray(R"({"reason":"account closed"})")
                                       << CalendarFeed::Exchange::refused(QStringLiteral("account closed"));
    QTest::addRow("401 without a reason")
        << 401 << QByteArray("{}")
        << CalendarFeed::Exchange::refused(QStringLiteral("Tessel Calendar refused the sign-in"));
    // Unlike the 401 above, a 403 does not pass its reason on: "no" is dropped and the status
    // number is reported.
    QTest::addRow("403 is passing") << 403 << QByteArray(R"({"reason":"no"})")
                                    << CalendarFeed::Exchange::transient(
                                           QStringLiteral("Tessel Calendar 403"));
    QTest::addRow("500") << 500 << QByteArray("{}")
                         << CalendarFeed::Exchange::transient(QStringLiteral("Tessel Calendar 500"));
}

void tst_CalendarFeedExchange::webAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(CalendarFeed::Exchange, expected);
    FeedWorld world;
    world.seedKeyring();
    world.hub.on("POST", QStringLiteral("/native/web-handoff"), FakeReply::json(R"({"sso_token":"sso-1"})"));
    world.web.on("POST", QStringLiteral("/auth/kestrano/keyring"), FakeReply::json(body, status));
    QCOMPARE(trade(), expected);
    const auto sent = world.web.requestsTo(QStringLiteral("/auth/kestrano/keyring"));
    // One request even for the 500 row, so a trade does not retry by itself. The check also guards
    // the first() calls below against an empty list.
    QCOMPARE(sent.size(), 1);
    // Comparing the whole object means that any extra field in the body fails the test, not just a
    // wrong token.
    QCOMPARE(QJsonDocument::fromJson(sent.first().body).object(),
             QJsonObject({{QStringLiteral("sso_token"), QStringLiteral("sso-1")}}));
    // The bearer header belongs to the hub request alone; the web service gets the sso token in
    // the body.
    QVERIFY(!sent.first().headers.contains("authorization"));
    QCOMPARE(sent.first().headers.value("content-type"), QByteArray("application/json"));
}

void tst_CalendarFeedExchange::unreachableSides()
{
    FeedWorld world;
    world.seedKeyring();
    // A hub address where nothing listens: take a fake server's port and close it.
    QString deadHub;
    {
        test::FakeServer gone;
        deadHub = gone.baseUrl();
    }
    // Both trades of this test run in one process with different addresses, so the variable has to
    // be read at each trade and not kept from the first.
    qputenv("TESSEL_HUB_URL", deadHub.toUtf8());
    QCOMPARE(trade(), CalendarFeed::Exchange::transient(QStringLiteral("account hub unreachable")));

    // With the hub reachable again the first leg succeeds, which leaves the web leg as the one
    // that fails.
    qputenv("TESSEL_HUB_URL", world.hub.baseUrl().toUtf8());
    qputenv("TESSEL_WEB_URL", deadHub.toUtf8());
    world.hub.on("POST", QStringLiteral("/native/web-handoff"), FakeReply::json(R"({"sso_token":"sso-1"})"));
    QCOMPARE(trade(), CalendarFeed::Exchange::transient(QStringLiteral("Tessel Calendar unreachable")));
}

void tst_CalendarFeedExchange::requestsCarryOriginAndKnownPerson()
{
    FeedWorld world;
    world.seedKeyring();
    world.seedSession(QStringLiteral("old"), QStringLiteral("Old@B.Example"), 0);
    Defaults::standard().setValue(QStringLiteral("personCid"), QStringLiteral("cid-AAAAAAAA"));
    // A 503 ends the trade after the first leg, which is enough here because only the hub request
    // is examined.
    world.hub.on("POST", QStringLiteral("/native/web-handoff"), FakeReply::json("{}", 503));
    QCOMPARE(trade(), CalendarFeed::Exchange::transient(QStringLiteral("account hub 503")));

    const auto sent = world.hub.requestsTo(QStringLiteral("/native/web-handoff"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().headers.value("authorization"), QByteArray("Bearer ") + FeedWorld::keyringToken);
    QCOMPARE(sent.first().headers.value("content-type"), QByteArray("application/json"));
    const QJsonObject body = QJsonDocument::fromJson(sent.first().body).object();
    QCOMPARE(body.value(QStringLiteral("origin")).toString(), world.web.baseUrl());
    QCOMPARE(body.value(QStringLiteral("previous_cid")).toString(), QStringLiteral("cid-AAAAAAAA"));
    QVERIFY(body.contains(QStringLiteral("previous_email")));
    // Compared in lower case, so the test accepts the address both as stored and lower-cased.
    QCOMPARE(body.value(QStringLiteral("previous_email")).toString().toLower(),
             QStringLiteral("old@b.example"));
}

void tst_CalendarFeedExchange::freshPersonSendsNoPreviousFields()
{
    FeedWorld world;
    world.seedKeyring();
    world.hub.on("POST", QStringLiteral("/native/web-handoff"), FakeReply::json("{}", 400));
    // The outcome does not matter here; the call only makes the request happen.
    trade();
    const auto sent = world.hub.requestsTo(QStringLiteral("/native/web-handoff"));
    QCOMPARE(sent.size(), 1);
    // Checks the key list, so a previous_cid or previous_email sent as an empty string would fail
    // too. Unknown values have to be left out.
    QCOMPARE(QJsonDocument::fromJson(sent.first().body).object().keys(),
             QStringList{QStringLiteral("origin")});
}

void tst_CalendarFeedExchange::personCidComesFromTheSsoToken()
{
    FeedWorld world;
    world.seedKeyring();
    const QString withCid = test::feedToken({{QStringLiteral("cid"), QStringLiteral("cid-BBBBBBBB")}});
    world.hub.on("POST", QStringLiteral("/native/web-handoff"),
                 FakeReply::json(jsonText({{QStringLiteral("sso_token"), withCid}})));
    // The session token carries a different cid on purpose. If the code read the wrong token,
    // cid-SESSSESS would end up in Defaults.
    world.web.on("POST", QStringLiteral("/auth/kestrano/keyring"),
                 FakeReply::json(jsonText(
                     {{QStringLiteral("sess"),
                       test::feedToken({{QStringLiteral("cid"), QStringLiteral("cid-SESSSESS")}})}})));
    QCOMPARE(trade().kind, CalendarFeed::Exchange::Kind::ok);
    QCOMPARE(Defaults::standard().stringValue(QStringLiteral("personCid")), QStringLiteral("cid-BBBBBBBB"));

    // A token without a valid cid leaves the remembered one.
    world.hub.on("POST", QStringLiteral("/native/web-handoff"), FakeReply::json(R"({"sso_token":"plain"})"));
    // The web reply registered above serves this trade as well, so the sign-in succeeds although
    // "plain" yields no cid.
    QCOMPARE(trade().kind, CalendarFeed::Exchange::Kind::ok);
    QCOMPARE(Defaults::standard().stringValue(QStringLiteral("personCid")), QStringLiteral("cid-BBBBBBBB"));

    // A refused trade stores nothing either.
    world.web.on("POST", QStringLiteral("/auth/kestrano/keyring"), FakeReply::json("{}", 401));
    // This token has a cid of the same form as the one stored earlier and the hub leg succeeds, so
    // only the 401 that follows keeps cid-CCCCCCCC out. Storing therefore has to wait for the web
    // answer.
    world.hub.on("POST", QStringLiteral("/native/web-handoff"),
                 FakeReply::json(jsonText(
                     {{QStringLiteral("sso_token"),
                       test::feedToken({{QStringLiteral("cid"), QStringLiteral("cid-CCCCCCCC")}})}})));
    QCOMPARE(trade().kind, CalendarFeed::Exchange::Kind::refused);
    QCOMPARE(Defaults::standard().stringValue(QStringLiteral("personCid")), QStringLiteral("cid-BBBBBBBB"));
}

// The guiless main creates a QCoreApplication, which supplies the event loop that trade() waits
// on. The .moc include below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_CalendarFeedExchange)
#include "tst_CalendarFeedExchange.moc"
