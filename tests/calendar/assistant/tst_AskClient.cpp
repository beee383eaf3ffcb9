// The Ask-AI client against the product web service played by a fake on 127.0.0.1, with the real
// web session holder: what each request carries, the repeat after no answer, the one new session after
// a refusal, and how every answer or failure becomes a turn. Also the decode rules and the view table.

#include "calendar/assistant/AskClient.h"
#include "calendar/shell/AssistantWiring.h"
#include "calendar/shell/WindowTestWorld.h"
#include "platform/Platform.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

#include <memory>

using namespace tessel;
using namespace tessel::calendar;
using namespace tessel::test;

namespace {
// The tests both register the fake's replies and look up its recorded requests under this one
// path, so the two cannot drift apart.
const QString askPath = QStringLiteral("/api/voice/command");
// Seeded as the stored session wherever a test starts signed in. It differs from the "win-sess"
// token expected after a renewal, so the authorization header shows which session a request used.
const QByteArray askSessionToken = "tok-1";
} // namespace

// Most tests follow one path: seed a session, register replies on the fake service, call ask(),
// then compare the returned turn and the requests the fake recorded. The decode, home and
// raw-value tests call static functions directly and need no reply, though init() still builds a
// world for them. Qt Test runs init() and cleanup() around each test function and each data row.
class tst_AskClient : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void signedOutSendsNothing();
    void everyRequestCarriesTheSameShape();
    void noAnswerIsSentOnceMore();
    void noAnswerTwiceFails();
    void answersBecomeTurns_data();
    void answersBecomeTurns();
    void aRefusedSessionIsMintedOnce();
    void aRefusalWithoutANewSessionShowsTheServiceText();
    void aSecondRefusalAsksToSignIn();
    void decode_data();
    void decode();
    void homeModes_data();
    void homeModes();
    void kindRawValues();

private:
    AskTurn ask(const QString &text);
    // Holds the fake servers and the stored session for one test or data row. It is null between
    // cleanup() and the next init().
    std::unique_ptr<WindowWorld> m_world;
};

// A new world for each row keeps the request counts exact: requests recorded or a session stored
// by an earlier row cannot leak into the next.
void tst_AskClient::init()
{
    m_world = std::make_unique<WindowWorld>();
    AssistantWiring::install();
}

void tst_AskClient::cleanup()
{
    // Without this reset, the assignment in init() would construct the next world while the old
    // one was still alive, because the old pointer is released after the new object exists.
    m_world.reset();
}

// Turns the callback interface into a plain return value. qWaitFor keeps the event loop running,
// which the network replies need, until the callback has stored a turn or 40 seconds have passed.
// On a timeout the caller gets a turn saying "TIMEOUT"; its kind is answer, so a kind check alone
// could pass, and each test that uses this helper must compare the text too.
AskTurn tst_AskClient::ask(const QString &text)
{
    std::optional<AskTurn> got;
    AskClient::ask(text, [&](AskTurn turn) { got = turn; });
    // A plain if stands here because QVERIFY returns without a value and so cannot be used in a
    // function that returns a turn.
    if (!QTest::qWaitFor([&] { return got.has_value(); }, 40000))
        return AskTurn(text, AskTurn::Kind::answer, "TIMEOUT", {}, {});
    return *got;
}

void tst_AskClient::signedOutSendsNothing()
{
    // No session is seeded here, so the client has to fail before it contacts the service. The
    // last check proves this by finding no recorded request, and the turn still keeps the question
    // that was asked.
    const AskTurn turn = ask("What's next?");
    QCOMPARE(turn.kind, AskTurn::Kind::failed);
    QCOMPARE(turn.say, QStringLiteral("Sign in to any Kestrano app on this computer, then ask again."));
    QCOMPARE(turn.asked, QStringLiteral("What's next?"));
    QVERIFY(turn.view.isEmpty() && turn.createText.isEmpty());
    QVERIFY(m_world->web.requestsTo(askPath).isEmpty());
}

void tst_AskClient::everyRequestCarriesTheSameShape()
{
    m_world->seedSession(askSessionToken, QStringLiteral("1760000000.0"));
    // The reply has no "kind" field. The turn is still expected to be an answer, which is the same
    // default the decode rows check.
    m_world->web.on("POST", askPath, FakeReply::json(R"({"ok":true,"say":"Standup at 9."})"));
    const AskTurn turn = ask("What's next?");
    QCOMPARE(turn.kind, AskTurn::Kind::answer);
    QCOMPARE(turn.say, QStringLiteral("Standup at 9."));
    const QList<RecordedRequest> sent = m_world->web.requestsTo(askPath);
    QCOMPARE(sent.size(), 1);
    const RecordedRequest &r = sent.first();
    QCOMPARE(r.headers.value("authorization"), QByteArray("Bearer ") + askSessionToken);
    QCOMPARE(r.headers.value("content-type"), QByteArray("application/json"));
    const QByteArray turnID = r.headers.value("x-turn-id");
    // A UUID written without braces is 32 hex digits and 4 hyphens, 36 characters in all; with
    // braces it would be 38 and fail here.
    QCOMPARE(turnID.size(), 36);
    // Comparing the id with its own upper-case form fails as soon as it holds one lower-case
    // letter.
    QCOMPARE(turnID, turnID.toUpper());
    // Length and case alone would accept any 36 capital letters. Parsing adds that the text is a
    // well-formed UUID, and the all-zero one is turned down as well.
    QVERIFY(!QUuid(QString::fromLatin1(turnID)).isNull());
    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical and not in sending
    // order. Comparing the whole list means that an extra field fails as surely as a missing one,
    // and a body that is not a JSON object gives no keys at all.
    QCOMPARE(body.keys(), (QStringList{"timezone", "transcript"}));
    QCOMPARE(body.value("transcript").toString(), QStringLiteral("What's next?"));
    QCOMPARE(body.value("timezone").toString(), QString::fromUtf8(QTimeZone::systemTimeZoneId()));
}

void tst_AskClient::noAnswerIsSentOnceMore()
{
    m_world->seedSession(askSessionToken, QStringLiteral("1760000000.0"));
    // The first attempt loses its connection and the second gets a reply. The "refuse" kind inside
    // an ok reply is a normal result to show and has nothing to do with a 401, which concerns the
    // session.
    m_world->web.onSequence(
        "POST", askPath,
        {FakeReply::dropConnection(), FakeReply::json(R"({"ok":true,"kind":"refuse","say":"No."})")});
    const AskTurn turn = ask("Delete everything");
    QCOMPARE(turn.kind, AskTurn::Kind::refuse);
    QCOMPARE(turn.say, QStringLiteral("No."));
    const QList<RecordedRequest> sent = m_world->web.requestsTo(askPath);
    QCOMPARE(sent.size(), 2);
    // The id belongs to the question, not to the attempt. A client that made a new one for the
    // repeat would fail here.
    QCOMPARE(sent.at(0).headers.value("x-turn-id"), sent.at(1).headers.value("x-turn-id"));
}

void tst_AskClient::noAnswerTwiceFails()
{
    m_world->seedSession(askSessionToken, QStringLiteral("1760000000.0"));
    // Unlike a sequence, this one reply serves every POST to the path, so the repeat is dropped
    // too.
    m_world->web.on("POST", askPath, FakeReply::dropConnection());
    const AskTurn lost = ask("Again");
    QCOMPARE(lost.kind, AskTurn::Kind::failed);
    QCOMPARE(lost.say, AskClient::connectionSentence());
    // Two attempts of the client, one turn id; the network layer may re-send a dropped POST once itself.
    const QList<RecordedRequest> sent = m_world->web.requestsTo(askPath);
    QVERIFY2(sent.size() >= 2 && sent.size() <= 3, qPrintable(QString::number(sent.size())));
    for (const RecordedRequest &r : sent)
        QCOMPARE(r.headers.value("x-turn-id"), sent.first().headers.value("x-turn-id"));
}

// In each of these rows a reply does arrive, whatever its status, and answersBecomeTurns() expects
// exactly one request. A 503 or 500 is therefore not repeated the way a dropped connection is.
void tst_AskClient::answersBecomeTurns_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<AskTurn::Kind>("kind");
    QTest::addColumn<QString>("say");
    // An HTML page holds no JSON object to take a text from, so the user sees the connection
    // sentence.
    QTest::newRow("503 with a page") << FakeReply::text("<html>busy</html>", 503) << AskTurn::Kind::failed
                                     << "That did not go through. Check your connection and try again.";
    // Here the body is a JSON object with an error text, and that text is shown even though the
    // status is 500.
    QTest::newRow("500 with the service's text")
        << FakeReply::json(R"({"ok":false,"error":"Calendar is busy."})", 500) << AskTurn::Kind::failed
        << "Calendar is busy.";
    // Valid JSON with status 200 is not enough: the top level must be an object, and an array ends
    // in the same sentence as an unreadable page.
    QTest::newRow("200 with an array") << FakeReply::json("[1]") << AskTurn::Kind::failed
                                       << "That did not go through. Check your connection and try again.";
    QTest::newRow("a create") << FakeReply::json(R"({"ok":true,"kind":"create","say":""})")
                              << AskTurn::Kind::create << "";
}

void tst_AskClient::answersBecomeTurns()
{
    QFETCH(FakeReply, reply);
    QFETCH(AskTurn::Kind, kind);
    QFETCH(QString, say);
    m_world->seedSession(askSessionToken, QStringLiteral("1760000000.0"));
    m_world->web.on("POST", askPath, reply);
    const AskTurn turn = ask("Lunch with Jo Friday");
    QCOMPARE(turn.kind, kind);
    QCOMPARE(turn.say, say);
    // The question is copied into createText for a create turn and for no other kind. "Lunch with
    // Jo Friday" therefore appears there in the "a create" row, while the failed rows leave it
    // empty.
    QCOMPARE(turn.createText,
             kind == AskTurn::Kind::create ? QStringLiteral("Lunch with Jo Friday") : QString());
    QCOMPARE(m_world->web.requestsTo(askPath).size(), 1);
}

void tst_AskClient::aRefusedSessionIsMintedOnce()
{
    m_world->seedSession(askSessionToken, QStringLiteral("1760000000.0"));
    // These two calls are what make a new session obtainable. The test that leaves both out
    // expects a single request and no renewal.
    m_world->seedKeyring();
    m_world->goodTrade();
    m_world->web.onSequence("POST", askPath,
                            {FakeReply::json(R"({"ok":false,"error":"expired"})", 401),
                             FakeReply::json(R"({"ok":true,"say":"You are free."})")});
    const AskTurn turn = ask("Am I free Friday at 2?");
    QCOMPARE(turn.kind, AskTurn::Kind::answer);
    QCOMPARE(turn.say, QStringLiteral("You are free."));
    const QList<RecordedRequest> sent = m_world->web.requestsTo(askPath);
    QCOMPARE(sent.size(), 2);
    // The repeat must use the new token. Sending "tok-1" again would only present the session that
    // was just refused.
    QCOMPARE(sent.at(1).headers.value("authorization"), QByteArray("Bearer win-sess"));
    QCOMPARE(sent.at(0).headers.value("x-turn-id"), sent.at(1).headers.value("x-turn-id"));
    // One refusal leads to one handoff request at the hub, and the token it yields is also the one
    // found in the store afterwards.
    QCOMPARE(m_world->hub.requestsTo("/native/web-handoff").size(), 1);
    QCOMPARE(HandledSync::KC::read(QStringLiteral("tc.session")),
             std::optional<QString>(QStringLiteral("win-sess")));
}

// With nothing to trade for a new session there is no repeat. The error text from the 401 body
// becomes the turn's text, and the refused session is gone from the store.
void tst_AskClient::aRefusalWithoutANewSessionShowsTheServiceText()
{
    m_world->seedSession(askSessionToken, QStringLiteral("1760000000.0"));
    m_world->web.on("POST", askPath, FakeReply::json(R"({"ok":false,"error":"Your session ended."})", 401));
    const AskTurn turn = ask("What's next?");
    QCOMPARE(turn.kind, AskTurn::Kind::failed);
    QCOMPARE(turn.say, QStringLiteral("Your session ended."));
    QCOMPARE(m_world->web.requestsTo(askPath).size(), 1);
    QVERIFY(!HandledSync::KC::read(QStringLiteral("tc.session")));
}

void tst_AskClient::aSecondRefusalAsksToSignIn()
{
    m_world->seedSession(askSessionToken, QStringLiteral("1760000000.0"));
    m_world->seedKeyring();
    m_world->goodTrade();
    // Every POST is refused, so the new session fails as well. The client must stop after two
    // requests instead of renewing in a loop, and the turn then shows the sign-in sentence.
    m_world->web.on("POST", askPath, FakeReply::text("no", 401));
    const AskTurn turn = ask("What's next?");
    QCOMPARE(turn.kind, AskTurn::Kind::failed);
    QCOMPARE(turn.say, AskClient::signInSentence());
    QCOMPARE(m_world->web.requestsTo(askPath).size(), 2);
}

// The rows fix the order of the rules. First "ok" must be the JSON value true, otherwise the turn
// is failed and takes its text from "error". Then "kind" is matched, with a missing or unknown one
// read as answer. Last, an empty or missing "say" is replaced by a stock sentence for answers,
// while create, nav and refuse keep it empty.
void tst_AskClient::decode_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<AskTurn::Kind>("kind");
    QTest::addColumn<QString>("say");
    QTest::addColumn<QString>("view");
    const QString none = QStringLiteral("I don't have an answer for that yet.");
    QTest::newRow("say, no kind") << QByteArray(R"({"ok":true,"say":"Two meetings."})")
                                  << AskTurn::Kind::answer << "Two meetings."
                                  << "";
    QTest::newRow("ok alone") << QByteArray(R"({"ok":true})") << AskTurn::Kind::answer << none << "";
    QTest::newRow("answer, empty say")
        << QByteArray(R"({"ok":true,"kind":"answer","say":""})") << AskTurn::Kind::answer << none << "";
    QTest::newRow("create, empty say")
        << QByteArray(R"({"ok":true,"kind":"create","say":""})") << AskTurn::Kind::create << ""
        << "";
    QTest::newRow("nav") << QByteArray(R"({"ok":true,"kind":"nav","view":"timeGridDay","say":"Here."})")
                         << AskTurn::Kind::nav << "Here."
                         << "timeGridDay";
    // A view of the wrong type is dropped, but the turn stays a nav. Code that acts on a nav turn
    // must therefore cope with an empty view.
    QTest::newRow("nav, view not text")
        << QByteArray(R"({"ok":true,"kind":"nav","view":3})") << AskTurn::Kind::nav << ""
        << "";
    // Kinds match by exact case. "Nav" is unknown, so the turn becomes an answer that keeps the
    // service's text "x".
    QTest::newRow("Nav in other case")
        << QByteArray(R"({"ok":true,"kind":"Nav","say":"x"})") << AskTurn::Kind::answer << "x"
        << "";
    QTest::newRow("refuse") << QByteArray(R"({"ok":true,"kind":"refuse"})") << AskTurn::Kind::refuse << ""
                            << "";
    // Neither the text "true" nor the number 1 counts as true. The "x" in "say" is ignored because
    // a failed turn reads "error", which is absent here.
    QTest::newRow("ok as text") << QByteArray(R"({"ok":"true","say":"x"})") << AskTurn::Kind::failed
                                << "That did not go through. Try again."
                                << "";
    QTest::newRow("ok as number") << QByteArray(R"({"ok":1})") << AskTurn::Kind::failed
                                  << "That did not go through. Try again."
                                  << "";
    // An empty error is still a text and is kept as it is. The stock sentence replaces a missing
    // error or one of another type, such as the 5 in the next row.
    QTest::newRow("ok false, empty error")
        << QByteArray(R"({"ok":false,"error":""})") << AskTurn::Kind::failed << ""
        << "";
    QTest::newRow("error not text") << QByteArray(R"({"error":5})") << AskTurn::Kind::failed
                                    << "That did not go through. Try again."
                                    << "";
}

void tst_AskClient::decode()
{
    QFETCH(QByteArray, json);
    QFETCH(AskTurn::Kind, kind);
    QFETCH(QString, say);
    QFETCH(QString, view);
    const AskTurn turn = AskClient::decode(QJsonDocument::fromJson(json).object(), "Lunch Friday");
    QCOMPARE(turn.kind, kind);
    QCOMPARE(turn.say, say);
    QCOMPARE(turn.view, view);
    QCOMPARE(turn.asked, QStringLiteral("Lunch Friday"));
    QCOMPARE(turn.createText, kind == AskTurn::Kind::create ? QStringLiteral("Lunch Friday") : QString());
    // Decoding the same reply twice gives two different ids, so asking the same question again
    // yields a turn of its own and ids cannot be used to find equal content.
    QVERIFY(turn.id != AskClient::decode(QJsonDocument::fromJson(json).object(), "Lunch Friday").id);
}

// A mode alone does not tell the views apart: dayGridMonth and timeGridWeek both give "agenda" and
// differ in the expanded flag. Names must match exactly, so "TimeGridDay" has no mode although
// "timeGridDay" has one.
void tst_AskClient::homeModes_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("mode"); // empty: none
    QTest::addColumn<bool>("expanded");
    QTest::newRow("dayGridMonth") << "dayGridMonth"
                                  << "agenda" << true;
    QTest::newRow("timeGridWeek") << "timeGridWeek"
                                  << "agenda" << false;
    QTest::newRow("timeGridDay") << "timeGridDay"
                                 << "duzeradez" << true;
    QTest::newRow("tesselAgenda") << "tesselAgenda"
                                  << "agenda" << true;
    QTest::newRow("multiMonthYear") << "multiMonthYear"
                                    << "year" << true;
    QTest::newRow("tesselQuarter") << "tesselQuarter"
                                   << "year" << true;
    QTest::newRow("empty") << ""
                           << "" << false;
    QTest::newRow("unknown") << "listWeek"
                             << "" << false;
    QTest::newRow("capital first letter") << "TimeGridDay"
                                          << "" << false;
}

void tst_AskClient::homeModes()
{
    QFETCH(QString, view);
    QFETCH(QString, mode);
    QFETCH(bool, expanded);
    const std::optional<AskClient::HomeMode> got = AskClient::home(view);
    // An empty mode column means that no result is expected. In those rows the expanded column is
    // not compared.
    QCOMPARE(got.has_value(), !mode.isEmpty());
    if (got) QCOMPARE(*got, (AskClient::HomeMode{mode, expanded}));
}

// Each text goes to a kind and back, which catches two kinds sharing a text. The list is written
// by hand, so a kind added later is not covered until its text is added here.
void tst_AskClient::kindRawValues()
{
    for (const char *raw : {"answer", "create", "nav", "refuse", "failed"})
        QCOMPARE(AskTurn::rawValue(*AskTurn::kindFromRaw(QString::fromLatin1(raw))),
                 QString::fromLatin1(raw));
    QVERIFY(!AskTurn::kindFromRaw("Answer"));
    QVERIFY(!AskTurn::kindFromRaw(""));
}

// The test class is declared in a .cpp file, so the generated moc code has to be included after
// it; without that the class would not link.
QTEST_MAIN(tst_AskClient)
#include "tst_AskClient.moc"
