/*
 * Runs the team client against an in-process HTTP server and compares both what it sends and what
 * it makes of each reply. Data-driven pairs feed rows from a `_data` slot to the slot of the same
 * name, while the remaining slots hold single scenarios. A network test registers a reply for a
 * method and path, starts the call through `awaitTeam`, then checks the collected answer and
 * sometimes the recorded request. One server serves the whole run, so `init` notes how many
 * requests it has already seen and tests look only past that mark. Parsing, labels, status lines
 * and JSON round trips are checked without the server.
 */
#include "TeamTestKit.h"
#include "kits/account/KestranoJson.h"
#include "kits/account/KestranoTeamApps.h"
#include "kits/account/KestranoTeamRequests.h"

using namespace tessel;
using namespace tessel::KestranoTeam;
using test::FakeReply;
using Kind = TeamError::Kind;

namespace {
// The calls under test are never given these paths; the client builds them itself. A reply
// registered here is found only if the client arrives at exactly the same path.
const QString appsPath = QStringLiteral("/api/team/tessel-calendar/apps");
const QString requestsPath = QStringLiteral("/api/team/tessel-calendar/requests");
// Passed bare to the calls; the client adds the scheme, so the server sees "Bearer team-token".
const QString appsBearer = QStringLiteral("team-token");

// The second entry has only an id, so a test using this list also covers the defaults: an empty
// name and the role "member".
QByteArray twoOrgs()
{
    return R"([{"id":"o1","name":"Ops","role":"admin"},{"id":"o2"}])";
}
} // namespace

// The member's side of a team against a fake hub: organisations and their apps, and requests to the
// team's administrators with their status lines.
class tst_KestranoTeamApps : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A failed check in `initTestCase` makes Qt Test skip every test function, so nothing runs
        // against a server that isn't listening.
        QVERIFY(m_server.listening());
        test::useCalendarAccount(m_server.baseUrl());
    }

    // Qt Test calls this before each test function and again before each data row, so every row
    // starts with its own keychain and its own request mark.
    void init()
    {
        test::drainMain();
        m_keychain = test::freshKeychain();
        // The server's request list keeps growing over the run. With 7 requests recorded so far,
        // `mid(m_seen)` in a test starts at the eighth, the first one that test caused.
        m_seen = int(m_server.requests().size());
    }

    void organisations_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("admin");
        QTest::addRow("no role") << QByteArray(R"({"id":"o"})") << ""
                                 << "member" << false;
        QTest::addRow("admin") << QByteArray(R"({"id":"o","name":"Ops","role":"admin"})") << "Ops"
                               << "admin" << true;
        QTest::addRow("owner") << QByteArray(R"({"id":"o","role":"owner"})") << ""
                               << "owner" << true;
        // Roles are compared case-sensitively and kept as received: "Admin" stays "Admin" and
        // gives no admin rights. Only the exact texts "admin" and "owner" do.
        QTest::addRow("Admin in capitals") << QByteArray(R"({"id":"o","role":"Admin"})") << ""
                                           << "Admin" << false;
        // A value of the wrong JSON type is treated like a missing one, so the number 4 becomes an
        // empty name and `true` becomes "member". The entry itself survives because its id is
        // valid.
        QTest::addRow("name and role not texts") << QByteArray(R"({"id":"o","name":4,"role":true})") << ""
                                                 << "member" << false;
    }
    void organisations()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, name);
        QFETCH(QString, role);
        QFETCH(bool, admin);
        // The row's entry is spliced into a one-element "orgs" list, so the parser sees a whole
        // hub answer rather than a lone organisation.
        const TeamApps parsed = parseTeamApps(KestranoJson::object(R"({"orgs":[)" + entry + "]}"));
        QCOMPARE(parsed.orgs.size(), 1);
        QCOMPARE(parsed.orgs.first().id, QStringLiteral("o"));
        QCOMPARE(parsed.orgs.first().name, name);
        QCOMPARE(parsed.orgs.first().role, role);
        QCOMPARE(parsed.orgs.first().isAdmin(), admin);
    }

    void parsesAppsInTheHubsOrder()
    {
        const TeamApps parsed = parseTeamApps(KestranoJson::object(
            R"({"orgs":[{"name":"no id"},{"id":"o2","name":"B"},{"id":"o1","name":"A"}],)"
            R"("apps":[{"app":"z","organization_id":"o2","org_name":"B"},{"organization_id":"o1"},{"app":"a"}]})"));
        // The entry without an id is dropped, and o2 stays ahead of o1, which shows that the
        // parser does not sort. The extra parentheses are needed because the preprocessor would
        // otherwise split `QCOMPARE`'s arguments at the commas inside the braces.
        QCOMPARE(parsed.orgs, (QList<TeamOrg>{{"o2", "B", "member"}, {"o1", "A", "member"}}));
        // "app" is the one required key here: the entry with only an organisation is dropped,
        // while the one with only "app" is kept with two empty texts.
        QCOMPARE(parsed.apps, (QList<TeamApp>{{"z", "o2", "B"}, {"a", "", ""}}));
        QCOMPARE(parseTeamApps({}), TeamApps());
        // A list holding something other than objects counts as no list.
        QVERIFY(parseTeamApps(KestranoJson::object(R"({"orgs":[{"id":"o"},3]})")).orgs.isEmpty());
    }

    void fetchesTeamApps()
    {
        m_server.on("GET", appsPath,
                    FakeReply::json(
                        R"({"orgs":[{"id":"o1","name":"Ops","role":"owner"}],)"
                        R"("apps":[{"app":"tessel-calendar","organization_id":"o1","org_name":"Ops"}]})"));
        const auto answers =
            test::awaitTeam<TeamApps>([](auto done) { teamApps(std::nullopt, appsBearer, done); });
        // The callback must fire exactly once, and on the main thread.
        QCOMPARE(answers->count, 1);
        QVERIFY(answers->onMainThread);
        QVERIFY(answers->ok());
        QCOMPARE(answers->value().orgs, (QList<TeamOrg>{{"o1", "Ops", "owner"}}));
        QCOMPARE(answers->value().apps, (QList<TeamApp>{{"tessel-calendar", "o1", "Ops"}}));
        // Taken before the second call below, so the list holds just the first request and its
        // size can be checked as 1.
        const auto sent = m_server.requests().mid(m_seen);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("GET"));
        QCOMPARE(sent.first().headers.value("authorization"), QByteArray("Bearer team-token"));
        // Registering the same method and path again replaces the earlier reply. The body is an
        // empty object, so the error has to come from the 403 status alone.
        m_server.on("GET", appsPath, FakeReply::json("{}", 403));
        const auto refused =
            test::awaitTeam<TeamApps>([](auto done) { teamApps(std::nullopt, appsBearer, done); });
        QCOMPARE(refused->error(), TeamError::of(Kind::notAnAdmin));
    }

    // The expected bodies are compared byte for byte: compact JSON with its keys in alphabetical
    // order. An organisation or app that is not given leaves its key out altogether instead of
    // sending null. The kind is stored as an int and cast back in `requestBodies`.
    void requestBodies_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<std::optional<QString>>("org");
        QTest::addColumn<std::optional<QString>>("about");
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("kind and body only")
            << int(RequestKind::shortcut) << std::optional<QString>() << std::optional<QString>()
            << QByteArray(R"({"body":"Add a key","kind":"shortcut"})");
        QTest::addRow("with organisation")
            << int(RequestKind::install) << std::optional<QString>("o1") << std::optional<QString>()
            << QByteArray(R"({"body":"Add a key","kind":"install","org_id":"o1"})");
        QTest::addRow("with organisation and app")
            << int(RequestKind::setting) << std::optional<QString>("o1") << std::optional<QString>("mail")
            << QByteArray(R"({"about_app":"mail","body":"Add a key","kind":"setting","org_id":"o1"})");
    }
    void requestBodies()
    {
        QFETCH(int, kind);
        QFETCH(std::optional<QString>, org);
        QFETCH(std::optional<QString>, about);
        QFETCH(QByteArray, body);
        // The reply is the same for every row, with kind "shortcut" even when the row sends
        // "install" or "setting". The comparison below therefore proves that the returned request
        // is built from the hub's answer and not from the arguments.
        m_server.on(
            "POST", requestsPath,
            FakeReply::json(R"({"request":{"id":"r1","organization_id":"o1","kind":"shortcut",)"
                            R"("body":"Add a key","status":"open","created_at":1700000000,"app":"mail"}})"));
        const auto answers = test::awaitTeam<TeamRequest>([&](auto done) {
            sendRequest(RequestKind(kind), QStringLiteral("Add a key"), org, about, std::nullopt, appsBearer,
                        done);
        });
        QVERIFY(answers->ok());
        QCOMPARE(answers->value(), (TeamRequest{"r1", "o1", QStringLiteral("mail"), "shortcut", "Add a key",
                                                "open", std::nullopt, 1700000000.0, std::nullopt}));
        const auto sent = m_server.requests().mid(m_seen);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("POST"));
        QCOMPARE(sent.first().headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(sent.first().body, body);
    }

    // Each row pairs a reply with the one error it must become. The outcome depends on the status
    // and the body together: some statuses decide alone, others let a text under "error" choose
    // the result.
    void requestRefusals_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<TeamError>("error");
        QTest::addRow("404 no_team") << FakeReply::json(R"({"error":"no_team"})", 404)
                                     << TeamError::of(Kind::noTeam);
        // The organisations travel inside the error, parsed with the usual defaults, so o2 arrives
        // with an empty name and the role "member".
        QTest::addRow("400 choose_team with two orgs")
            << FakeReply::json(R"({"error":"choose_team","orgs":)" + twoOrgs() + "}", 400)
            << TeamError::chooseTeam({{"o1", "Ops", "admin"}, {"o2", "", "member"}});
        QTest::addRow("choose_team without orgs")
            << FakeReply::json(R"({"error":"choose_team"})", 400) << TeamError::chooseTeam({});
        QTest::addRow("429 another error")
            << FakeReply::json(R"({"error":"slow down"})", 429) << TeamError::refused("slow down");
        // The same body that means `noTeam` with a 404 is disregarded here, and the bare status is
        // reported.
        QTest::addRow("409 whatever the body")
            << FakeReply::json(R"({"error":"no_team"})", 409) << TeamError::server(409);
        // A 429 carries the hub's own text only when the body is JSON with a text under "error",
        // as in "slow down" above. HTML falls back to the status number.
        QTest::addRow("429 HTML") << FakeReply::text("<html>", 429) << TeamError::server(429);
        QTest::addRow("402") << FakeReply::json("{}", 402) << TeamError::of(Kind::noActiveSeats);
        // A success status is not enough: a request without an id is reported as a server error
        // carrying the 200.
        QTest::addRow("200 with an empty request")
            << FakeReply::json(R"({"request":{}})") << TeamError::server(200);
        QTest::addRow("400 with neither")
            << FakeReply::json(R"({"message":"x"})", 400) << TeamError::server(200);
        // The number 5 is not accepted as an error text, and the text "r" is not accepted as a
        // request object, so neither key yields an answer.
        QTest::addRow("error not a text")
            << FakeReply::json(R"({"error":5,"request":"r"})") << TeamError::server(200);
    }
    void requestRefusals()
    {
        QFETCH(FakeReply, reply);
        QFETCH(TeamError, error);
        m_server.on("POST", requestsPath, reply);
        const auto answers = test::awaitTeam<TeamRequest>([](auto done) {
            sendRequest(RequestKind::other, "x", std::nullopt, std::nullopt, std::nullopt, appsBearer, done);
        });
        QCOMPARE(answers->count, 1);
        QCOMPARE(answers->error(), error);
    }

    // The id is the only key a request must have. The rest falls back to fixed values: empty
    // texts, kind "other", status "open", a creation time of 0, and nothing for the app, note and
    // resolution time.
    void requestWithOnlyAnId()
    {
        m_server.on("POST", requestsPath, FakeReply::json(R"({"request":{"id":"r9"}})"));
        const auto answers = test::awaitTeam<TeamRequest>([](auto done) {
            sendRequest(RequestKind::other, "x", std::nullopt, std::nullopt, std::nullopt, appsBearer, done);
        });
        QVERIFY(answers->ok());
        QCOMPARE(answers->value(),
                 (TeamRequest{"r9", "", std::nullopt, "other", "", "open", std::nullopt, 0, std::nullopt}));
        QVERIFY(answers->value().isOpen());
    }

    void listsMyRequests()
    {
        m_server.on(
            "GET", requestsPath,
            FakeReply::json(R"({"requests":[{"id":"a","status":"done","admin_note":"ok","resolved_at":5},)"
                            R"({"kind":"install"},{"id":"b","kind":"weird","created_at":2.5}]})"));
        const auto answers = test::awaitTeam<QList<TeamRequest>>(
            [](auto done) { myRequests(std::nullopt, appsBearer, done); });
        QVERIFY(answers->ok());
        // Three entries come in and two come out, since the one without an id is skipped and does
        // not fail the whole list.
        QCOMPARE(answers->value().size(), 2);
        QCOMPARE(answers->value().at(0),
                 (TeamRequest{"a", "", std::nullopt, "other", "", "done", QStringLiteral("ok"), 0, 5.0}));
        // The kind is kept as plain text, so a value outside `RequestKind` passes through
        // unchanged.
        QCOMPARE(answers->value().at(1).kind, QStringLiteral("weird"));
        QCOMPARE(answers->value().at(1).createdAt, 2.5);
        QCOMPARE(m_server.requests().mid(m_seen).first().method, QByteArray("GET"));
        // A "requests" value that is not a list counts as an empty list and a successful answer,
        // not as an error.
        m_server.on("GET", requestsPath, FakeReply::json(R"({"requests":"none"})"));
        const auto empty = test::awaitTeam<QList<TeamRequest>>(
            [](auto done) { myRequests(std::nullopt, appsBearer, done); });
        QVERIFY(empty->ok());
        QVERIFY(empty->value().isEmpty());
    }

    // With no bearer passed, the call must still answer, with `notSignedIn`, and must do so before
    // anything reaches the server. The unchanged request count proves the second half.
    void signedOutSendsNothing()
    {
        const auto answers = test::awaitTeam<QList<TeamRequest>>(
            [](auto done) { myRequests(std::nullopt, std::nullopt, done); });
        QCOMPARE(answers->error(), TeamError::of(Kind::notSignedIn));
        QCOMPARE(int(m_server.requests().size()), m_seen);
    }

    void kinds()
    {
        // The order is part of the check, and the labels below are compared in the same order, so
        // adding or moving a kind means updating both lists.
        QCOMPARE(allRequestKinds(), (QList<RequestKind>{RequestKind::shortcut, RequestKind::install,
                                                        RequestKind::setting, RequestKind::other}));
        QStringList labels;
        for (RequestKind kind : allRequestKinds())
            labels << label(kind);
        QCOMPARE(labels,
                 (QStringList{"A shortcut", "An app installed", "A setting changed", "Something else"}));
        QCOMPARE(requestKindFromText("install"), std::optional<RequestKind>(RequestKind::install));
        // Matching is case-sensitive, and an unknown text gives an empty optional instead of
        // falling back to `other`.
        QVERIFY(!requestKindFromText("Install"));
    }

    void statusLine_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<std::optional<QString>>("note");
        QTest::addColumn<QString>("line");
        QTest::addRow("done with a note") << "done" << std::optional<QString>("Added") << "Done: Added";
        // A note that is present but empty still adds the colon and space; only an absent note
        // gives the bare "Done".
        QTest::addRow("done, empty note") << "done" << std::optional<QString>("") << "Done: ";
        QTest::addRow("done without a note") << "done" << std::optional<QString>() << "Done";
        QTest::addRow("declined without a note") << "declined" << std::optional<QString>() << "Declined";
        QTest::addRow("declined with a note") << "declined" << std::optional<QString>("No") << "Declined: No";
        // Notes show up only for "done" and "declined"; in any other status the note is ignored.
        QTest::addRow("open with a note")
            << "open" << std::optional<QString>("soon") << "Waiting for your team admin";
        QTest::addRow("Done in capitals")
            << "Done" << std::optional<QString>() << "Waiting for your team admin";
        QTest::addRow("another status")
            << "triaged" << std::optional<QString>() << "Waiting for your team admin";
    }
    void statusLine()
    {
        QFETCH(QString, status);
        QFETCH(std::optional<QString>, note);
        QFETCH(QString, line);
        TeamRequest request;
        request.status = status;
        request.adminNote = note;
        QCOMPARE(request.statusLine(), line);
        // `isOpen` is narrower than the waiting line: "triaged" and "Done" both read as waiting,
        // yet neither counts as open.
        QCOMPARE(request.isOpen(), status == QLatin1String("open"));
    }

    // Covers the `toJson` and `fromJson` pair, which is stricter than the parsing of hub answers.
    // It also has its own spelling of keys, such as "resolvedAt" where the hub sends
    // "resolved_at".
    void codedForms()
    {
        const TeamRequest request{
            "r", "o", QStringLiteral("mail"), "install", "b", "done", QStringLiteral("n"), 3.5, 9.0};
        QCOMPARE(TeamRequest::fromJson(request.toJson()), std::optional<TeamRequest>(request));
        const TeamRequest bare{"r", "o", std::nullopt, "other", "", "open", std::nullopt, 0, std::nullopt};
        // Absent optionals are left out of the JSON rather than written as null, and reading the
        // object back must restore them as absent.
        QVERIFY(!bare.toJson().contains("app"));
        QVERIFY(!bare.toJson().contains("resolvedAt"));
        QCOMPARE(TeamRequest::fromJson(bare.toJson()), std::optional<TeamRequest>(bare));
        // An id alone is enough in a hub answer, as `requestWithOnlyAnId` shows, but `fromJson`
        // fills in no defaults and rejects it. The same holds below for a missing "apps" list and
        // a missing role.
        QVERIFY(!TeamRequest::fromJson(KestranoJson::object(R"({"id":"r"})")));
        const TeamApps apps{{{"o", "Ops", "admin"}}, {{"a", "o", "Ops"}}};
        QCOMPARE(TeamApps::fromJson(apps.toJson()), std::optional<TeamApps>(apps));
        QVERIFY(!TeamApps::fromJson(KestranoJson::object(R"({"orgs":[]})")));
        QVERIFY(!TeamOrg::fromJson(KestranoJson::object(R"({"id":"o","name":"n"})")));
    }

private:
    test::FakeServer m_server;
    // Replaced by `init` before every test and held here so that it lives as long as the test
    // using it.
    std::shared_ptr<MemoryKeychain> m_keychain;
    // Number of requests the server had recorded when the current test or row began.
    int m_seen = 0;
};

// Generates `main`, which runs the private slots. The moc include has to follow the class, because
// a `Q_OBJECT` class defined in a source file needs its generated code compiled in the same unit.
QTEST_MAIN(tst_KestranoTeamApps)
#include "tst_KestranoTeamApps.moc"
