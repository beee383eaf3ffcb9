// The AI client's gateway path against a fake gateway on 127.0.0.1: the status, code and error mappings,
// the fields and headers of each call, and the vote.

#include "AiCallWorld.h"

using namespace tessel;
using namespace tessel::test;

// Each _data slot fills a table, and Qt Test runs the slot of the same name once per row. A test
// builds its own World, so fallback counts and recorded requests start afresh for every row.
// Nearly all tests go through a real local socket; only reasonFromError calls the mapping
// directly.
class NimbrelAIGatewayTest : public QObject
{
    Q_OBJECT

private slots:
    void gatewayStatusAndCode_data();
    void gatewayStatusAndCode();
    void transportErrors_data();
    void transportErrors();
    void answerThatIsNotHttp();
    void gatewayPathFields();
    void headersSentToTheGateway_data();
    void headersSentToTheGateway();
    void reasonFromError_data();
    void reasonFromError();
    void vote_data();
    void vote();
    void voteFallsBack();
};

// The rows fix an order of precedence. With status 200 the body must yield a decodable answer.
// With another status a recognised code in the body decides first, and the status decides only
// when the code is missing, unknown or unreadable.
void NimbrelAIGatewayTest::gatewayStatusAndCode_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<NimbrelAIPath>("path");
    // Wraps a reason into a path, because the third column holds a NimbrelAIPath and Qt Test
    // demands that exact type from each streamed value.
    const auto reason = [](NimbrelAIFallbackReason r) { return NimbrelAIPath::fallback(r); };
    QTest::addRow("200 ok") << 200 << gatewayOk() << NimbrelAIPath::gateway("m-large");
    // The text here could not be decoded, so reaching the gateway path shows that the json field
    // was taken.
    QTest::addRow("200 json wins over text")
        << 200 << gatewayOk(R"("text":"not json","json":{"kind":"meeting","confidence":0.9})")
        << NimbrelAIPath::gateway("m-large");
    // The answer is JSON inside a JSON string, so it has to be parsed a second time after the body
    // itself.
    QTest::addRow("200 answer in the text")
        << 200 << gatewayOk(R"("text":"{\"kind\":\"meeting\",\"confidence\":0.9}")")
        << NimbrelAIPath::gateway("m-large");
    // The code is not consulted under status 200: daily_cap in the body still ends as a decode
    // failure, not as dailyCap.
    QTest::addRow("200 ok false with a code")
        << 200 << QByteArray(R"({"ok":false,"model":"m","code":"daily_cap"})")
        << reason(NimbrelAIFallbackReason::decodeFailure());
    QTest::addRow("200 without a model") << 200 << QByteArray(R"({"ok":true,"text":"hi"})")
                                         << reason(NimbrelAIFallbackReason::decodeFailure());
    QTest::addRow("200 not JSON") << 200 << QByteArray("<html/>")
                                  << reason(NimbrelAIFallbackReason::decodeFailure());
    // The body itself is readable, but the confidence is missing, so no KindAnswer can be built
    // from it.
    QTest::addRow("200 answer not a T") << 200 << gatewayOk(R"("json":{"kind":"meeting"})")
                                        << reason(NimbrelAIFallbackReason::decodeFailure());
    QTest::addRow("200 neither json nor text")
        << 200 << gatewayOk(R"("mode":"x")") << reason(NimbrelAIFallbackReason::decodeFailure());
    // Status 429 alone means dailyCap, as the empty-body row below shows, so a timeout result can
    // only come from the code.
    QTest::addRow("429 code timeout wins")
        << 429 << QByteArray(R"({"code":"timeout"})") << reason(NimbrelAIFallbackReason::timeout());
    // A code outside the known set counts as no code, and the status is mapped instead.
    QTest::addRow("429 unknown code")
        << 429 << QByteArray(R"({"code":"slow_down"})") << reason(NimbrelAIFallbackReason::dailyCap());
    QTest::addRow("429 empty body") << 429 << QByteArray() << reason(NimbrelAIFallbackReason::dailyCap());
    // A status without a reason of its own keeps its number, so the caller can still tell 418 from
    // 500.
    QTest::addRow("418 unnamed") << 418 << QByteArray() << reason(NimbrelAIFallbackReason::httpStatus(418));
    QTest::addRow("401") << 401 << QByteArray() << reason(NimbrelAIFallbackReason::badKey());
    QTest::addRow("413") << 413 << QByteArray() << reason(NimbrelAIFallbackReason::budgetExceeded());
    QTest::addRow("503") << 503 << QByteArray() << reason(NimbrelAIFallbackReason::providerUnavailable());
    QTest::addRow("504") << 504 << QByteArray() << reason(NimbrelAIFallbackReason::timeout());
    // Status 500 has no reason of its own, which makes it the neutral status for trying the codes
    // one by one.
    QTest::addRow("500 code bad_key")
        << 500 << QByteArray(R"({"ok":false,"code":"bad_key"})") << reason(NimbrelAIFallbackReason::badKey());
    QTest::addRow("500 code daily_cap")
        << 500 << QByteArray(R"({"code":"daily_cap"})") << reason(NimbrelAIFallbackReason::dailyCap());
    QTest::addRow("500 code budget_exceeded") << 500 << QByteArray(R"({"code":"budget_exceeded"})")
                                              << reason(NimbrelAIFallbackReason::budgetExceeded());
    QTest::addRow("500 code provider_unavailable") << 500 << QByteArray(R"({"code":"provider_unavailable"})")
                                                   << reason(NimbrelAIFallbackReason::providerUnavailable());
    // Codes are matched with their case: Bad_Key is not bad_key, so the plain status 500 remains.
    QTest::addRow("500 code in another case")
        << 500 << QByteArray(R"({"code":"Bad_Key"})") << reason(NimbrelAIFallbackReason::httpStatus(500));
    // The string in ok makes the error reader refuse the whole body. The valid bad_key beside it
    // is lost with it, and 503 decides.
    QTest::addRow("503 unreadable error body names nothing")
        << 503 << QByteArray(R"({"ok":"no","code":"bad_key"})")
        << reason(NimbrelAIFallbackReason::providerUnavailable());
    QTest::addRow("302 redirect is no answer")
        << 302 << QByteArray() << reason(NimbrelAIFallbackReason::httpStatus(302));
}

// The row gives only the expected path. The value, the fallback count and the optional fields are
// all derived from whether that path is a fallback.
void NimbrelAIGatewayTest::gatewayStatusAndCode()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(NimbrelAIPath, path);
    World world;
    world.server.on("POST", "/v1/call", FakeReply::json(body, status));
    const auto result = world.callJson(request());
    // The description goes into the failure message, so a failing row prints the path it really
    // took.
    QVERIFY2(result.path == path, qPrintable(result.path.description()));
    const bool fellBack = path.kind() == NimbrelAIPath::Kind::fallback;
    QCOMPARE(world.fallbacks, fellBack ? 1 : 0);
    // The extra parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    QCOMPARE(result.value, fellBack ? fallbackKind : (KindAnswer{"meeting", 0.9}));
    if (fellBack) {
        // Cost, mode and receipt come from a gateway answer, so a fallback must leave them absent.
        // Latency is measured by the client and is present either way.
        QCOMPARE(result.costUsd, std::nullopt);
        QCOMPARE(result.mode, std::nullopt);
        QCOMPARE(result.receiptId, std::nullopt);
        QVERIFY(result.latencyMs);
    }
    // One request per call, failures included: a failed call goes to the fallback without a second
    // try.
    QCOMPARE(world.server.requests().size(), 1);
}

// The budget is in seconds. The dropped connection gets an ample 5.0, so that its failure cannot
// be mistaken for a time-out.
void NimbrelAIGatewayTest::transportErrors_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<double>("budget");
    QTest::addColumn<NimbrelAIFallbackReason>("reason");
    // The text is the name of the QNetworkReply::NetworkError value, so changing how errors are
    // named changes this reason.
    QTest::addRow("dropped connection")
        << FakeReply::dropConnection() << 5.0 << NimbrelAIFallbackReason::transport("RemoteHostClosedError");
    QTest::addRow("no answer within the budget")
        << FakeReply::noAnswer() << 0.4 << NimbrelAIFallbackReason::timeout();
    // A perfectly good answer that comes after 3000 ms against a budget of 500 ms must be dropped,
    // not used late.
    FakeReply slow = FakeReply::json(gatewayOk());
    slow.delayMs = 3000;
    QTest::addRow("slow answer after the budget") << slow << 0.5 << NimbrelAIFallbackReason::timeout();
}

void NimbrelAIGatewayTest::transportErrors()
{
    QFETCH(FakeReply, reply);
    QFETCH(double, budget);
    QFETCH(NimbrelAIFallbackReason, reason);
    World world;
    world.server.on("POST", "/v1/call", reply);
    const auto result = world.callJson(request(budget));
    QVERIFY2(result.path == NimbrelAIPath::fallback(reason), qPrintable(result.path.description()));
    QCOMPARE(world.fallbacks, 1);
    // The budget plus one second of slack: a budget of 0.5 allows under 1500 ms, well below the
    // slow reply's 3000 ms, so the call cannot have waited for that reply.
    QVERIFY(*result.latencyMs < qint64(budget * 1000) + 1000);
}

void NimbrelAIGatewayTest::answerThatIsNotHttp()
{
    // A gateway address that is no web address at all: the answer has no HTTP status.
    QTemporaryDir folder;
    // The client appends v1/call to the gateway address, so the file must lie at exactly that
    // place under the folder.
    QVERIFY(QDir(folder.path()).mkpath("v1"));
    QFile file(folder.filePath("v1/call"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The content is a valid gateway answer, which leaves the missing HTTP status as the only
    // reason to refuse it.
    file.write(gatewayOk());
    // Closing flushes the file; the client must find the whole answer when it opens it.
    file.close();
    World world;
    NimbrelAIConfig config{QUrl::fromLocalFile(folder.path()), "pk", "u"};
    NimbrelAI ai(config, world.transport, world.model);
    auto result = world.await<KindAnswer>(
        [&](auto done) { ai.call<KindAnswer>(request(), world.countingFallback(), nullptr, done); });
    QCOMPARE(result.path, NimbrelAIPath::fallback(
                              NimbrelAIFallbackReason::transport(QStringLiteral("badServerResponse"))));

    // A peer that speaks something else than HTTP and hangs up: QtNetwork names the failure.
    QTcpServer peer;
    // Without a port argument the system picks a free one, which is why the address below is built
    // only after listening has begun.
    QVERIFY(peer.listen(QHostAddress::LocalHost));
    connect(&peer, &QTcpServer::newConnection, &peer, [&peer] {
        QTcpSocket *socket = peer.nextPendingConnection();
        // The peer speaks only once request bytes have arrived, so the client is already waiting
        // for a reply when the connection ends.
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            socket->write("SSH-2.0-OpenSSH_9.2\r\n\r\n");
            // disconnectFromHost sends what is still buffered before it closes, so the line
            // written above does go out.
            socket->disconnectFromHost();
        });
    });
    config.gatewayURL = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(peer.serverPort()));
    ai = NimbrelAI(config, world.transport, world.model);
    result = world.await<KindAnswer>(
        [&](auto done) { ai.call<KindAnswer>(request(), world.countingFallback(), nullptr, done); });
    QCOMPARE(result.path, NimbrelAIPath::fallback(
                              NimbrelAIFallbackReason::transport(QStringLiteral("RemoteHostClosedError"))));
    // Both calls share one world, so the counter adds up: one fallback for the file address and
    // one for the socket peer.
    QCOMPARE(world.fallbacks, 2);
}

// Traces the optional answer fields from their wire names, such as cost_usd, into the result.
// Field values differ, so a mix-up between them would show.
void NimbrelAIGatewayTest::gatewayPathFields()
{
    World world;
    world.server.on(
        "POST", "/v1/call",
        FakeReply::json(gatewayOk(R"("json":{"kind":"meeting","confidence":0.9},"cost_usd":0.004,)"
                                  R"("receipt_id":"rc-1","mode":"fast","latency_ms":99999,"tier":"t")")));
    const auto result = world.callJson(request());
    QCOMPARE(result.path, NimbrelAIPath::gateway("m-large"));
    QCOMPARE(result.costUsd, std::optional<double>(0.004));
    QCOMPARE(result.receiptId, std::optional<QString>("rc-1"));
    QCOMPARE(result.mode, std::optional<QString>("fast"));
    QVERIFY(result.latencyMs);
    QVERIFY(*result.latencyMs < 99999); // the gateway's own figure is not used
    QCOMPARE(world.fallbacks, 0);

    // Without the optional fields they stay absent.
    world.server.on("POST", "/v1/call", FakeReply::json(gatewayOk()));
    // Registering the same route again replaced the first reply, so this second call in the same
    // world gets the bare answer.
    const auto bare = world.callJson(request());
    QCOMPARE(bare.costUsd, std::nullopt);
    QCOMPARE(bare.mode, std::nullopt);
    QCOMPARE(bare.receiptId, std::nullopt);
}

// An absent provider key and an empty one must look the same to the gateway: no header at all.
void NimbrelAIGatewayTest::headersSentToTheGateway_data()
{
    QTest::addColumn<std::optional<QString>>("providerKey");
    QTest::addColumn<QByteArray>("header");
    QTest::addRow("absent") << std::optional<QString>() << QByteArray();
    QTest::addRow("empty") << std::optional<QString>("") << QByteArray();
    QTest::addRow("given") << std::optional<QString>("sk-own") << QByteArray("sk-own");
}

// Looks at the call from both ends: the request the server received, and the one the transport was
// handed before the network could alter it.
void NimbrelAIGatewayTest::headersSentToTheGateway()
{
    QFETCH(std::optional<QString>, providerKey);
    QFETCH(QByteArray, header);
    World world;
    world.server.on("POST", "/gw/v1/call", FakeReply::json(gatewayOk()));
    // The /gw path shows that v1/call is added to the base address and does not replace its path.
    // The product key is left empty on purpose for the Authorization checks.
    NimbrelAIConfig config{QUrl(world.server.baseUrl() + "/gw"), QString(), QStringLiteral("install-1")};
    const NimbrelAI ai(config, world.transport, world.model);
    NimbrelAIRequest r = request();
    r.userProviderKey = providerKey;
    const auto result = world.await<KindAnswer>(
        [&](auto done) { ai.call<KindAnswer>(r, world.countingFallback(), nullptr, done); });
    QCOMPARE(result.path, NimbrelAIPath::gateway("m-large"));
    const RecordedRequest sent = world.server.requests().first();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.headers.value("authorization"), QByteArray("Bearer")); // "Bearer " as the server trims it
    QCOMPARE(sent.headers.value("content-type"), QByteArray("application/json"));
    QCOMPARE(sent.headers.value("x-end-user"), QByteArray("install-1"));
    // Asking for the header's presence is needed as well: a missing header and an empty one both
    // read as an empty value.
    QCOMPARE(sent.headers.contains("x-user-provider-key"), !header.isEmpty());
    QCOMPARE(sent.headers.value("x-user-provider-key"), header);
    QVERIFY(sent.query.isEmpty());
    // The trailing space is gone by the time the server has read the header, so the exact value is
    // checked on the outgoing request.
    QCOMPARE(world.transport->sent.first().header("Authorization"), QByteArray("Bearer "));
}

// Time-outs and unreadable answers get reasons of their own. The other errors in the table become
// a transport reason that carries a name.
void NimbrelAIGatewayTest::reasonFromError_data()
{
    QTest::addColumn<NimbrelAIError>("error");
    QTest::addColumn<NimbrelAIFallbackReason>("reason");
    // Two different errors, the hard limit and the transfer's own time-out, end in one and the
    // same reason.
    QTest::addRow("hard time-out") << NimbrelAIError::hardTimeout() << NimbrelAIFallbackReason::timeout();
    QTest::addRow("transfer time-out") << NimbrelAIError::timedOut() << NimbrelAIFallbackReason::timeout();
    QTest::addRow("JSON reading") << NimbrelAIError::reading() << NimbrelAIFallbackReason::decodeFailure();
    QTest::addRow("decode error") << NimbrelAIError::decode() << NimbrelAIFallbackReason::decodeFailure();
    QTest::addRow("body writer") << NimbrelAIError::encoding()
                                 << NimbrelAIFallbackReason::transport("NimbrelAIEncodingError");
    // The name given to the error is passed through unchanged into the transport reason.
    QTest::addRow("not HTTP") << NimbrelAIError::other("badServerResponse")
                              << NimbrelAIFallbackReason::transport("badServerResponse");
    QTest::addRow("no device model") << NimbrelAIError::onDeviceUnavailable()
                                     << NimbrelAIFallbackReason::transport("OnDeviceUnavailable");
}

void NimbrelAIGatewayTest::reasonFromError()
{
    QFETCH(NimbrelAIError, error);
    QFETCH(NimbrelAIFallbackReason, reason);
    QCOMPARE(NimbrelAI::reason(error), reason);
}

// The first two rows enclose the agreement limit: 0.67 keeps the answer and 0.66 loses it. The
// models column holds the voters' names joined by a plus sign, in the order of the votes.
void NimbrelAIGatewayTest::vote_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QString>("models");
    QTest::addColumn<int>("votes");
    QTest::addRow("agreement 0.67 keeps the answer")
        << QByteArray(R"({"answer":"meeting","agreement":0.67,"votes":[{"model":"a","answer":"meeting"},)"
                      R"({"model":"b","answer":"meeting"}],"cost_usd":0.02})")
        << std::optional<QString>("meeting") << "a+b" << 2;
    // Model c gave no answer, yet it is still named in the path and counted among the three votes.
    QTest::addRow("agreement 0.66 drops it, votes stay")
        << QByteArray(R"({"answer":"meeting","agreement":0.66,"votes":[{"model":"a","answer":"meeting"},)"
                      R"({"model":"b","answer":"block"},{"model":"c"}]})")
        << std::optional<QString>() << "a+b+c" << 3;
    // Full agreement does not make up for a missing answer. The result still counts as a gateway
    // answer, with an empty model name.
    QTest::addRow("no votes") << QByteArray(R"({"agreement":1,"votes":[]})") << std::optional<QString>() << ""
                              << 0;
}

void NimbrelAIGatewayTest::vote()
{
    QFETCH(QByteArray, body);
    QFETCH(std::optional<QString>, answer);
    QFETCH(QString, models);
    QFETCH(int, votes);
    World world;
    world.server.on("POST", "/v1/pellux", FakeReply::json(body));
    const NimbrelAI ai = world.client();
    NimbrelAIPelluxRequest question;
    question.question = QStringLiteral("What is this event?");
    question.timeout = 5;
    std::optional<NimbrelAIPelluxResult> got;
    // The fallback counts itself and returns a value of its own, so using it by mistake would show
    // in the counter and in the answer.
    ai.pellux(
        question,
        [&world] {
            ++world.fallbacks;
            return std::optional<QString>("fb");
        },
        nullptr, [&](NimbrelAIPelluxResult result) { got = result; });
    // The result arrives through a callback, so the event loop must run until it is set. Ten
    // seconds outlast the vote's own 5, so the client's limit comes first.
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
    QCOMPARE(got->answer, answer);
    QCOMPARE(got->path, NimbrelAIPath::gateway(models));
    QCOMPARE(got->votes.size(), votes);
    // The guard is needed because first() must not be called on an empty list, as in the row
    // without votes.
    if (votes > 0) QCOMPARE(got->votes.first(), (NimbrelAIVote{"a", QStringLiteral("meeting")}));
    QCOMPARE(world.fallbacks, 0);
    const QJsonObject sent = QJsonDocument::fromJson(world.server.requests().first().body).object();
    // The question sets no choices, and the key must then be missing from the body, not empty or
    // null.
    QVERIFY(!sent.contains("choices"));
    QCOMPARE(world.transport->sent.first().timeoutSeconds, 5.0);
    QCOMPARE(world.transport->sent.first().header("X-End-User"), QByteArray("install-1"));
}

// Three votes run one after another in one world, each with a different cause of failure: an error
// code, an unreadable body and an exhausted budget.
void NimbrelAIGatewayTest::voteFallsBack()
{
    World world;
    world.server.on("POST", "/v1/pellux", FakeReply::json(R"({"code":"bad_key"})", 500));
    const NimbrelAI ai = world.client();
    NimbrelAIPelluxRequest question;
    question.question = QStringLiteral("Which?");
    question.choices = QStringList{"a", "b"};
    question.timeout = 0.2; // below a second: the request's own time-out is raised to one
    std::optional<NimbrelAIPelluxResult> got;
    ai.pellux(
        question,
        [&world] {
            ++world.fallbacks;
            return std::optional<QString>("fb");
        },
        nullptr, [&](NimbrelAIPelluxResult result) { got = result; });
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
    QCOMPARE(got->path, NimbrelAIPath::fallback(NimbrelAIFallbackReason::badKey()));
    QCOMPARE(got->answer, std::optional<QString>("fb"));
    // Agreement and votes describe a real vote, so a fallback reports zero and an empty list even
    // though it has an answer.
    QCOMPARE(got->agreement, 0.0);
    QVERIFY(got->votes.isEmpty());
    QCOMPARE(got->costUsd, std::nullopt);
    QCOMPARE(world.fallbacks, 1);
    QCOMPARE(world.transport->sent.first().timeoutSeconds, 1.0);

    // An unreadable vote answer falls back with a decode failure.
    world.server.on("POST", "/v1/pellux", FakeReply::json(R"({"agreement":"high","votes":[]})"));
    // Without the reset the wait below would pass at once on the previous vote's result.
    got.reset();
    // This fallback returns nothing, and the vote must pass that on as an absent answer.
    ai.pellux(
        question, [] { return std::optional<QString>(); }, nullptr,
        [&](NimbrelAIPelluxResult result) { got = result; });
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
    QCOMPARE(got->path, NimbrelAIPath::fallback(NimbrelAIFallbackReason::decodeFailure()));
    QCOMPARE(got->answer, std::nullopt);

    // No budget at all: the vote is not held back, but its limit runs out at once.
    world.server.on("POST", "/v1/pellux", FakeReply::noAnswer());
    question.timeout = 0;
    got.reset();
    ai.pellux(
        question, [] { return std::optional<QString>(); }, nullptr,
        [&](NimbrelAIPelluxResult result) { got = result; });
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
    QCOMPARE(got->path, NimbrelAIPath::fallback(NimbrelAIFallbackReason::timeout()));
    // All three votes reached the transport, the one with a zero budget included, so a spent
    // budget does not stop the sending.
    QCOMPARE(world.transport->sent.size(), 3);
}

// Runs under a QCoreApplication: the sockets and timers need its event loop, but no display is
// required.
QTEST_GUILESS_MAIN(NimbrelAIGatewayTest)
#include "tst_NimbrelAIGateway.moc"
