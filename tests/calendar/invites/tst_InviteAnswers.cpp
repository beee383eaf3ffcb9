/*
 * Drives an invitation store against a fake web server and checks what becomes of an answer from
 * the moment it is given. An answer is first held for the undo window, where it can be replaced or
 * taken back, then moves to sending, and ends up logged and remembered or back on the open list
 * with a failure sentence. Each test builds a fresh world, and all but the log test load a store
 * in it before answering. The log, the counters and the record are read through static calls, so
 * they are checked apart from the store object.
 */
#include "calendar/invites/InviteRecord.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/invites/InviteWire.h"
#include "calendar/shell/WindowTestWorld.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Defaults.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTimeZone>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::FakeReply;
using tessel::test::RecordedRequest;
using tessel::test::WindowWorld;

namespace {
const QString suitePath = QStringLiteral("/api/calendar/suite");
const QString rsvpPath = QStringLiteral("/api/calendar/rsvp");
// In seconds, so a held answer goes out after about 50 ms. Tests that need an answer to stay held
// set a longer window before they answer.
constexpr double shortWindow = 0.05;

// A world with a session, a suite of four invitations (the third cannot be answered here) and a
// store that has loaded it.
struct AnswerWorld
{
    // The replies are registered before load() because loading asks for them. A caller passing no
    // session must pass the fixture argument, or the store stays unloaded.
    explicit AnswerWorld(const QStringList &arguments = {}, bool session = true) : store(arguments)
    {
        if (session)
            world.seedSession(QStringLiteral("sess"), HandledSync::expiryText(world.nowSeconds() + 3600));
        world.web.on("GET", suitePath, FakeReply::json(R"({"invites":[
            {"id":"1","calendarId":"c","title":"One","start":"2025-03-20T15:00:00Z","reply":true},
            {"id":"2","calendarId":"c","title":"Two","start":"2025-03-21T15:00:00Z","reply":true},
            {"id":"3","calendarId":"c","title":"Three","start":"2025-03-22T15:00:00Z","reply":false},
            {"id":"4","calendarId":"c","title":"Four","start":"2025-03-23T15:00:00Z","reply":true}]})"));
        world.web.on("GET", QStringLiteral("/api/calendar/accounts"), FakeReply::json(R"({"extra":[]})"));
        world.web.on("POST", rsvpPath, FakeReply::json(R"({"ok":true})"));
        store.setUndoSeconds(shortWindow);
        // With neither a session nor fixtures the load is skipped, and the invitation list is not
        // waited for.
        if (session || store.fixtures()) {
            bool done = false;
            store.load([&] { done = true; });
            // qFail records the failure but does not leave the constructor, so the test body still
            // runs after a timeout.
            if (!QTest::qWaitFor([&] { return done; }, tessel::test::mustComeMs))
                QTest::qFail("the invites never loaded", __FILE__, __LINE__);
        }
    }
    // Returns a copy, so a test can go on using the invitation after it has left the open list. An
    // unknown id gives a default Invite, not an error.
    [[nodiscard]] Invite invite(const QString &id) const
    {
        for (const Invite &i : store.invites())
            if (i.id == id) return i;
        return {};
    }
    [[nodiscard]] QList<RecordedRequest> posts() const { return world.web.requestsTo(rsvpPath); }
    // Both collections must be empty, because an answer leaves holding while its request is still
    // under way in sending. With nothing held or sent this returns at once, so it cannot show that
    // a cancelled answer stays unsent; those tests wait out the window instead.
    bool settled()
    {
        return QTest::qWaitFor([&] { return store.holding().isEmpty() && store.sending().isEmpty(); },
                               tessel::test::mustComeMs);
    }
    // Cuts each line at its first space to drop the time: "2025-03-14T10:00:00Z sent accepted"
    // becomes "sent accepted".
    [[nodiscard]] QStringList logTexts() const
    {
        QStringList texts;
        for (const QString &line : InviteStore::log())
            texts << line.section(QLatin1Char(' '), 1);
        return texts;
    }

    // Declared before the store, so it is built first and outlives the store on destruction.
    WindowWorld world;
    InviteStore store;
};

// Keeps the order of open(), which lets a test check that undo puts invitations back in their old
// places.
QStringList openIds(const InviteStore &store)
{
    QStringList ids;
    for (const Invite &invite : store.open())
        ids << invite.id;
    return ids;
}
} // namespace

// Answering: the undo window, sending, remembering, the log and counters, and every failure.
class tst_InviteAnswers : public QObject
{
    Q_OBJECT
private slots:
    void confirmedAnswerIsSentRememberedAndLogged();
    void laterAnswerReplacesTheHeldOne();
    void undoTakesEveryHeldAnswerBack();
    void answerAll();
    void answerAllWithNothingToAnswer();
    void sendHeldNowSendsInOrderOnce();
    // Qt Test calls this first and then runs failures() once for each row added here.
    void failures_data();
    void failures();
    void withoutTokenAsksToSignIn();
    void secondAnswerWhileSendingIsIgnored();
    void logKeepsTheNewest50();
    void fixtureModeHoldsAndNeverAsks();
    void dryRunHoldsAndSendsNothing();
    void unanswerableChangesNothing();
};

void tst_InviteAnswers::confirmedAnswerIsSentRememberedAndLogged()
{
    AnswerWorld w;
    const Invite one = w.invite("1");
    w.store.answer(one, RSVP::accepted);
    // The note, the hold and the shortened open list are checked before the event loop runs again,
    // so they must already be in place when answer() returns.
    QCOMPARE(w.store.note(), QStringLiteral("Accepted: One"));
    QCOMPARE(w.store.holdingCount(), 1);
    QVERIFY(!openIds(w.store).contains("1"));
    QVERIFY(w.settled());
    const auto posts = w.posts();
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().headers.value("authorization"), QByteArray("Bearer sess"));
    QCOMPARE(posts.first().headers.value("content-type"), QByteArray("application/json"));
    // Compared as parsed objects, so the order of the keys in the body does not matter.
    QCOMPARE(QJsonDocument::fromJson(posts.first().body).object(),
             (QJsonObject{{"id", "1"}, {"calendarId", "c"}, {"response", "accepted"}}));
    QCOMPARE(w.logTexts(), QStringList{"sent accepted"});
    QVERIFY(InviteStore::log().first().startsWith(QStringLiteral("2025-03-14T10:00:00Z ")));
    QCOMPARE(InviteStore::sent(), 1);
    // False reads the record of answers that were really sent; the fixture and dry run tests pass
    // true for answers that were only held.
    const auto record = InviteRecord::read(false);
    // The key is the calendar id and the invitation id joined by a bar. The entry holds the
    // answer, the time it was given in the world's fixed clock, and the invitation's share() text.
    QCOMPARE(record.value("c|1"),
             (QStringList{"accepted", HandledSync::expiryText(w.world.nowSeconds()), one.share()}));
    // Nothing is held any more, so it is now the remembered answer that keeps the invitation off
    // the open list.
    QVERIFY(!openIds(w.store).contains("1"));
    QVERIFY(!w.store.note().has_value());
    QVERIFY(!w.store.failure().has_value());
    QVERIFY(Usage::recorded().contains(QStringLiteral("rsvp.answer")));
}

void tst_InviteAnswers::laterAnswerReplacesTheHeldOne()
{
    AnswerWorld w;
    w.store.setUndoSeconds(0.4);
    w.store.answer(w.invite("2"), RSVP::accepted);
    w.store.answer(w.invite("2"), RSVP::declined);
    // Holds are kept by invitation, so the second answer takes the place of the first and the
    // count stays at one.
    QCOMPARE(w.store.holdingCount(), 1);
    QCOMPARE(w.store.note(), QStringLiteral("Declined: Two"));
    QVERIFY(w.settled());
    QCOMPARE(w.posts().size(), 1);
    QCOMPARE(QJsonDocument::fromJson(w.posts().first().body).object().value("response").toString(),
             QStringLiteral("declined"));
    // Nothing more comes from the replaced hold's window.
    QTest::qWait(600);
    QCOMPARE(w.posts().size(), 1);
}

void tst_InviteAnswers::undoTakesEveryHeldAnswerBack()
{
    AnswerWorld w;
    w.store.setUndoSeconds(0.3);
    w.store.answer(w.invite("1"), RSVP::accepted);
    w.store.answer(w.invite("2"), RSVP::tentative);
    // One call takes back both holds; undo() has no way to name a single answer.
    w.store.undo();
    QCOMPARE(w.store.holdingCount(), 0);
    QVERIFY(!w.store.note().has_value());
    QCOMPARE(openIds(w.store), (QStringList{"1", "2", "3", "4"}));
    QTest::qWait(600); // twice the window
    // An empty list after the wait shows that undo also stopped the pending sends, not just the
    // display of the holds.
    QVERIFY(w.posts().isEmpty());
    QVERIFY(InviteStore::log().isEmpty());
}

void tst_InviteAnswers::answerAll()
{
    AnswerWorld w;
    w.store.setUndoSeconds(60);
    w.store.answerAll(RSVP::declined);
    // Three of the four invitations are counted, since the third does not allow a reply and stays
    // open.
    QCOMPARE(w.store.note(), QStringLiteral("Declined 3 invitations"));
    QCOMPARE(w.store.holdingCount(), 3);
    QCOMPARE(openIds(w.store), QStringList{"3"});
    QVERIFY(Usage::recorded().contains(QStringLiteral("rsvp.all")));
    w.store.undo();
    w.store.answer(w.invite("1"), RSVP::accepted);
    w.store.answer(w.invite("2"), RSVP::accepted);
    w.store.answerAll(RSVP::tentative); // only the one left open
    QCOMPARE(w.store.note(), QStringLiteral("Answered maybe 1 invitation"));
    // Two answers given one by one plus the one from answerAll() make three. The next checks show
    // that the earlier two keep their own answer.
    QCOMPARE(w.store.holdingCount(), 3);
    QCOMPARE(w.store.holding().value("c|1").answer, RSVP(RSVP::accepted));
    QCOMPARE(w.store.holding().value("c|4").answer, RSVP(RSVP::tentative));
    w.store.undo();
}

void tst_InviteAnswers::answerAllWithNothingToAnswer()
{
    AnswerWorld w;
    w.store.setUndoSeconds(60);
    for (const char *id : {"1", "2", "4"})
        w.store.answer(w.invite(id), RSVP::accepted);
    const auto note = w.store.note();
    // Compared before and after, so the check does not depend on how often the counter was used
    // earlier.
    const int counted = int(Usage::recorded().count(QStringLiteral("rsvp.all")));
    w.store.answerAll(RSVP::declined); // only "Three", which cannot be answered here, is open
    QCOMPARE(w.store.note(), note);
    QCOMPARE(int(Usage::recorded().count(QStringLiteral("rsvp.all"))), counted);
    QCOMPARE(w.store.holding().value("c|1").answer, RSVP(RSVP::accepted));
    w.store.undo();
}

void tst_InviteAnswers::sendHeldNowSendsInOrderOnce()
{
    AnswerWorld w;
    w.store.setUndoSeconds(0.5);
    w.store.answer(w.invite("4"), RSVP::accepted);
    w.store.answer(w.invite("1"), RSVP::declined);
    bool done = false;
    w.store.sendHeldNow([&] { done = true; });
    QVERIFY(QTest::qWaitFor([&] { return done; }, tessel::test::mustComeMs));
    const auto posts = w.posts();
    QCOMPARE(posts.size(), 2);
    // Answered as 4 then 1 but sent as 1 then 4, so the order of answering does not decide. Ids,
    // list places and start times all agree here, so the test does not tell which of them does.
    QCOMPARE(QJsonDocument::fromJson(posts.at(0).body).object().value("id").toString(), QStringLiteral("1"));
    QCOMPARE(QJsonDocument::fromJson(posts.at(1).body).object().value("id").toString(), QStringLiteral("4"));
    QTest::qWait(1000); // past both windows
    // Sending early must also end the two holds' own windows, or each answer would be posted a
    // second time.
    QCOMPARE(w.posts().size(), 2);
    QCOMPARE(InviteStore::sent(), 2);
}

void tst_InviteAnswers::failures_data()
{
    QTest::addColumn<int>("status"); // -1: the connection drops
    QTest::addColumn<QByteArray>("body");
    // The error text from the server is shown when there is one; otherwise the row expects the
    // sentence built from the invitation's title.
    QTest::addColumn<QString>("failure"); // "{sentence}": the not-confirmed sentence
    QTest::addColumn<QString>("logged");
    QTest::addColumn<bool>("sessionKept");
    QTest::addRow("200 without ok, with error")
        << 200 << QByteArray(R"({"ok":false,"error":"Event was cancelled."})") << "Event was cancelled."
        << "failed 200" << true;
    // A status of 200 is not enough: ok must be the JSON boolean true, and the text "true" counts
    // as a failure.
    QTest::addRow("200 with ok as text") << 200 << QByteArray(R"({"ok":"true"})") << "{sentence}"
                                         << "failed 200" << true;
    QTest::addRow("500 without body") << 500 << QByteArray() << "{sentence}"
                                      << "failed 500" << true;
    QTest::addRow("409 error of the wrong type") << 409 << QByteArray(R"({"error":7})") << "{sentence}"
                                                 << "failed 409" << true;
    QTest::addRow("401 clears the session")
        << 401 << QByteArray(R"({"error":"Signed out."})") << "Signed out."
        << "failed 401" << false;
    // No status ever arrives, so the log shows 0 in its place.
    QTest::addRow("dropped connection") << -1 << QByteArray() << "{sentence}"
                                        << "failed 0" << true;
}

void tst_InviteAnswers::failures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, failure);
    QFETCH(QString, logged);
    QFETCH(bool, sessionKept);
    AnswerWorld w;
    // Takes the place of the accepting reply that AnswerWorld registered for the same path.
    w.world.web.on("POST", rsvpPath,
                   status < 0 ? FakeReply::dropConnection() : FakeReply::json(body, status));
    const Invite two = w.invite("2");
    w.store.answer(two, RSVP::accepted);
    QVERIFY(w.settled());
    // Filled in here because the sentence needs the title; rows with a server error have no
    // placeholder and pass through unchanged.
    failure.replace(QStringLiteral("{sentence}"), InviteStore::notConfirmed(QStringLiteral("Two")));
    QCOMPARE(w.store.failure(), failure);
    QCOMPARE(w.logTexts(), QStringList{logged});
    QCOMPARE(HandledSync::KC::read(QStringLiteral("tc.session")).has_value(), sessionKept);
    QVERIFY(openIds(w.store).contains("2")); // open again: neither held nor remembered
    QVERIFY(InviteRecord::read(false).isEmpty());
    QCOMPARE(InviteStore::sent(), 0);
    // No retry of our own; the network stack itself sends a request once more when the connection
    // drops before any answer.
    QCOMPARE(w.posts().size(), status < 0 ? 2 : 1);
    // The next answer clears the failure line.
    w.world.web.on("POST", rsvpPath, FakeReply::json(R"({"ok":true})"));
    // The failure must be gone as soon as answer() returns, before anything is sent. After the 401
    // row the session is already cleared, so nothing is checked about how this second answer ends.
    w.store.answer(two, RSVP::declined);
    QVERIFY(!w.store.failure().has_value());
    QVERIFY(w.settled());
}

void tst_InviteAnswers::withoutTokenAsksToSignIn()
{
    AnswerWorld w;
    // Done after the constructor has loaded the invitations, so the token is missing only when the
    // answer is due to be sent.
    HandledSync::clearSession(); // and no keyring to mint a new one
    w.store.answer(w.invite("1"), RSVP::accepted);
    QVERIFY(w.settled());
    QCOMPARE(w.store.failure(), QStringLiteral("Sign in to answer invitations here."));
    // No request was made, so there is no outcome to log; a refused or dropped request does leave
    // a line.
    QVERIFY(InviteStore::log().isEmpty());
    QVERIFY(w.posts().isEmpty());
    QVERIFY(openIds(w.store).contains("1"));
}

void tst_InviteAnswers::secondAnswerWhileSendingIsIgnored()
{
    AnswerWorld w;
    FakeReply slow = FakeReply::json(R"({"ok":true})");
    // Keeps the request open long enough for the wait below to see the invitation in sending and
    // answer it again.
    slow.delayMs = 400;
    w.world.web.on("POST", rsvpPath, slow);
    const Invite one = w.invite("1");
    w.store.answer(one, RSVP::accepted);
    QVERIFY(QTest::qWaitFor([&] { return w.store.sending().contains(one.key()); }, tessel::test::mustComeMs));
    w.store.answer(one, RSVP::declined);
    // The second answer is dropped, not queued behind the first, so the first one is what gets
    // remembered.
    QCOMPARE(w.store.holdingCount(), 0);
    QVERIFY(w.settled());
    QCOMPARE(w.posts().size(), 1);
    QCOMPARE(w.store.answered().value(one.key()), QStringLiteral("accepted"));
}

void tst_InviteAnswers::logKeepsTheNewest50()
{
    WindowWorld world;
    for (int i = 1; i <= 51; ++i)
        InviteRecord::log(QStringLiteral("line %1").arg(i));
    const QStringList lines = InviteStore::log();
    QCOMPARE(lines.size(), 50);
    QCOMPARE(lines.first(), QStringLiteral("2025-03-14T10:00:00Z line 2"));
    QCOMPARE(lines.last(), QStringLiteral("2025-03-14T10:00:00Z line 51"));
}

void tst_InviteAnswers::fixtureModeHoldsAndNeverAsks()
{
    AnswerWorld w({QStringLiteral("-fixtureInvites")}, false);
    Invite board;
    // Looked up by title because the fixtures are a different set from the four invitations served
    // by the fake web.
    for (const Invite &invite : w.store.invites())
        if (invite.title == QLatin1String("TEST Board prep")) board = invite;
    w.store.answer(board, RSVP::accepted);
    QVERIFY(w.settled());
    QCOMPARE(w.logTexts(), QStringList{"held accepted fixture"});
    QCOMPARE(InviteStore::held(), 1);
    QCOMPARE(InviteRecord::read(true).value(board.key()).first(), QStringLiteral("accepted"));
    QVERIFY(!Defaults::standard().contains(QStringLiteral("rsvp.answered")));
    // Covers loading as well as answering: fixture mode makes no request at all, though the web
    // replies are registered.
    QVERIFY(w.world.web.requests().isEmpty());
    QVERIFY(w.world.hub.requests().isEmpty());
    QCOMPARE(w.store.badge(), 5);
}

void tst_InviteAnswers::dryRunHoldsAndSendsNothing()
{
    // Unlike fixture mode this has a session and loads from the fake web, so only the posts are
    // checked for being empty.
    AnswerWorld w({QStringLiteral("-rsvpDryRun")});
    w.store.answer(w.invite("4"), RSVP::tentative);
    QVERIFY(w.settled());
    QCOMPARE(w.logTexts(), QStringList{"held tentative invitation"});
    QCOMPARE(InviteStore::held(), 1);
    QCOMPARE(InviteStore::sent(), 0);
    QVERIFY(w.posts().isEmpty());
    QCOMPARE(InviteRecord::read(true).value("c|4").first(), QStringLiteral("tentative"));
    QVERIFY(!Defaults::standard().contains(QStringLiteral("rsvp.answered")));
    // A held answer still takes the invitation off the open list, just as a sent one does.
    QVERIFY(!openIds(w.store).contains("4"));
}

void tst_InviteAnswers::unanswerableChangesNothing()
{
    AnswerWorld w;
    const int counted = int(Usage::recorded().count(QStringLiteral("rsvp.answer")));
    // An accepted answer would clear this line, so finding it unchanged shows that answer()
    // returned before touching any state.
    w.store.setFailure(QStringLiteral("earlier"));
    w.store.answer(w.invite("3"), RSVP::accepted);
    QCOMPARE(w.store.holdingCount(), 0);
    QCOMPARE(w.store.failure(), QStringLiteral("earlier"));
    QVERIFY(!w.store.note().has_value());
    QCOMPARE(int(Usage::recorded().count(QStringLiteral("rsvp.answer"))), counted);
}

QTEST_MAIN(tst_InviteAnswers)
#include "tst_InviteAnswers.moc"
