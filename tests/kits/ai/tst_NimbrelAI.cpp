// The AI client against a fake gateway on 127.0.0.1 and fake on-device models: eligibility, the run
// with its budget, the status, code and error mappings, the fields of each path, the text and guided
// calls, and the vote.

#include "AiTestPrinting.h"
#include "FakeOnDeviceModel.h"
#include "kits/ai/NimbrelAI.h"
#include "kits/ai/URLSessionTransport.h"
#include "platform/WebCall.h"
#include "support/FakeServer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace tessel;
using namespace tessel::test;

namespace {

// The answer type of these tests: a kind and a confidence, both required; other keys ignored.
struct KindAnswer
{
    QString kind;
    double confidence = 0;

    static std::optional<KindAnswer> fromJson(const QJsonValue &value)
    {
        if (!value.isObject()) return std::nullopt;
        const QJsonObject object = value.toObject();
        if (!object.value("kind").isString() || !object.value("confidence").isDouble()) return std::nullopt;
        return KindAnswer{object.value("kind").toString(), object.value("confidence").toDouble()};
    }
    friend bool operator==(const KindAnswer &, const KindAnswer &) = default;
};

const KindAnswer fallbackKind{QStringLiteral("unknown"), 0};

// Sends through the real transport and keeps each request as the client made it.
class RecordingTransport : public NimbrelAITransport
{
public:
    explicit RecordingTransport(QNetworkAccessManager *session) : real(session) {}
    URLSessionTransport real;
    QList<NimbrelAIHttpRequest> sent;
    NimbrelAICancel send(const NimbrelAIHttpRequest &request,
                         std::function<void(NimbrelAIOutcome<NimbrelAIHttpAnswer>)> done) override
    {
        sent.append(request);
        return real.send(request, std::move(done));
    }
};

QByteArray gatewayOk(const QByteArray &extra = R"("json":{"kind":"meeting","confidence":0.9})")
{
    return R"({"ok":true,"model":"m-large",)" + extra + "}";
}

} // namespace

class NimbrelAITest : public QObject
{
    Q_OBJECT

private:
    struct World
    {
        FakeServer server;
        QNetworkAccessManager *session = WebCall::makeManager();
        std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>(session);
        std::shared_ptr<FakeOnDeviceModel> model = std::make_shared<FakeOnDeviceModel>();
        int fallbacks = 0;

        World() { model->available = false; }
        ~World() { delete session; }

        NimbrelAI client(std::shared_ptr<OnDeviceModel> device = nullptr)
        {
            NimbrelAIConfig config{QUrl(server.baseUrl()), QStringLiteral("pk-test"),
                                   QStringLiteral("install-1")};
            return NimbrelAI(config, transport, device ? device : model);
        }

        std::function<KindAnswer()> countingFallback()
        {
            return [this] {
                ++fallbacks;
                return fallbackKind;
            };
        }

        template <class T>
        NimbrelAIResult<T> await(const std::function<void(std::function<void(NimbrelAIResult<T>)>)> &start)
        {
            std::optional<NimbrelAIResult<T>> got;
            int deliveries = 0;
            start([&](NimbrelAIResult<T> result) {
                ++deliveries;
                got = std::move(result);
            });
            [&] { QVERIFY(!got); }(); // never from inside the call
            if (!QTest::qWaitFor([&] { return got.has_value(); }, 20000)) qFatal("the AI call never ended");
            QTest::qWait(20);
            if (deliveries != 1) qFatal("the AI call delivered %d times", deliveries);
            return *got;
        }

        NimbrelAIResult<KindAnswer> callJson(const NimbrelAIRequest &request,
                                             std::shared_ptr<OnDeviceModel> device = nullptr)
        {
            const NimbrelAI ai = client(std::move(device));
            return await<KindAnswer>(
                [&](auto done) { ai.call<KindAnswer>(request, countingFallback(), nullptr, done); });
        }
    };

    static NimbrelAIRequest request(double budget = 5)
    {
        NimbrelAIRequest r;
        r.task = QStringLiteral("classify");
        r.user = QStringLiteral("Sync with Ana");
        r.consumer = QStringLiteral("event-kind");
        r.timeout = budget;
        return r;
    }

private slots:
    void eligibility_data();
    void eligibility();
    void eligibleEdgeGoesToDeviceAndBeyondItToGateway();
    void budgetOfNothingSendsNothing_data();
    void budgetOfNothingSendsNothing();
    void unwritableBodySendsNothing();
    void deviceReplies_data();
    void deviceReplies();
    void deviceInstructions_data();
    void deviceInstructions();
    void slowDeviceIsCutAtHalfTheBudget();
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
    void textCall();
    void textCallWithoutTextFallsBack();
    void guidedCallTriesOnlyAGuidedModel();
    void vote_data();
    void vote();
    void voteFallsBack();
    void destroyedContextAbortsTheCall();
    void latencyIsTheClientsOwn();
    void decodeReadsBareScalars_data();
    void decodeReadsBareScalars();
};

void NimbrelAITest::eligibility_data()
{
    QTest::addColumn<bool>("allow");
    QTest::addColumn<QString>("task");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("user");
    QTest::addColumn<std::optional<QString>>("system");
    QTest::addColumn<bool>("expected");
    const QString shortText = QStringLiteral("Standup");
    QTest::addRow("every test passes")
        << true << "classify" << true << shortText << std::optional<QString>() << true;
    for (const char *task : {"extract", "summarize", "tag", "translate"})
        QTest::addRow("task %s", task)
            << true << task << true << shortText << std::optional<QString>() << true;
    QTest::addRow("not allowed") << false << "classify" << true << shortText << std::optional<QString>()
                                 << false;
    QTest::addRow("task differs in case")
        << true << "Classify" << true << shortText << std::optional<QString>() << false;
    QTest::addRow("task not for the device")
        << true << "chat" << true << shortText << std::optional<QString>() << false;
    QTest::addRow("model unavailable")
        << true << "classify" << false << shortText << std::optional<QString>() << false;
    QTest::addRow("9002 characters with the system")
        << true << "classify" << true << QString(9000, 'a') << std::optional<QString>("bb") << true;
    QTest::addRow("9003 characters with the system")
        << true << "classify" << true << QString(9000, 'a') << std::optional<QString>("bbb") << false;
    // Each family emoji is eight UTF-16 units and one character.
    QString families;
    for (int i = 0; i < 9002; ++i)
        families += QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    QTest::addRow("characters as people count them")
        << true << "classify" << true << families << std::optional<QString>() << true;
}

void NimbrelAITest::eligibility()
{
    QFETCH(bool, allow);
    QFETCH(QString, task);
    QFETCH(bool, available);
    QFETCH(QString, user);
    QFETCH(std::optional<QString>, system);
    QFETCH(bool, expected);
    auto model = std::make_shared<FakeOnDeviceModel>();
    model->available = available;
    const NimbrelAI ai(NimbrelAIConfig{QUrl("http://127.0.0.1:9"), "pk", "u"}, nullptr, model);
    NimbrelAIRequest r = request();
    r.allowOnDevice = allow;
    r.task = task;
    r.user = user;
    r.system = system;
    QCOMPARE(ai.eligibleForOnDevice(r), expected);
}

void NimbrelAITest::eligibleEdgeGoesToDeviceAndBeyondItToGateway()
{
    World world;
    world.model->available = true;
    world.model->reply = QStringLiteral(R"({"kind":"block","confidence":1})");
    world.server.on("POST", "/v1/call", FakeReply::json(gatewayOk()));
    NimbrelAIRequest r = request();
    r.user = QString(9002, 'a');
    QCOMPARE(world.callJson(r).path, NimbrelAIPath::onDevice());
    QCOMPARE(world.model->asks.size(), 1);
    QVERIFY(world.server.requests().isEmpty());

    r.user = QString(9003, 'a');
    QCOMPARE(world.callJson(r).path, NimbrelAIPath::gateway("m-large"));
    QCOMPARE(world.model->asks.size(), 1);
    QCOMPARE(world.server.requests().size(), 1);
}

void NimbrelAITest::budgetOfNothingSendsNothing_data()
{
    QTest::addColumn<double>("budget");
    QTest::addRow("zero") << 0.0;
    QTest::addRow("below zero") << -3.0;
    QTest::addRow("not a number") << std::nan("");
    QTest::addRow("infinite") << std::numeric_limits<double>::infinity();
}

void NimbrelAITest::budgetOfNothingSendsNothing()
{
    QFETCH(double, budget);
    World world;
    world.server.on("POST", "/v1/call", FakeReply::json(gatewayOk()));
    NimbrelAIRequest r = request(budget);
    r.task = QStringLiteral("chat"); // not for the device
    const auto result = world.callJson(r);
    QCOMPARE(result.path, NimbrelAIPath::fallback(NimbrelAIFallbackReason::timeout()));
    QCOMPARE(result.value, fallbackKind);
    QVERIFY(result.latencyMs);
    QVERIFY(*result.latencyMs < 1000);
    QCOMPARE(world.fallbacks, 1);
    QTest::qWait(50);
    QVERIFY(world.server.requests().isEmpty());
    QVERIFY(world.transport->sent.isEmpty());
}

void NimbrelAITest::unwritableBodySendsNothing()
{
    World world;
    world.server.on("POST", "/v1/call", FakeReply::json(gatewayOk()));
    NimbrelAIRequest r = request();
    r.maxCostUsd = std::numeric_limits<double>::infinity();
    const auto result = world.callJson(r);
    QCOMPARE(result.path, NimbrelAIPath::fallback(
                              NimbrelAIFallbackReason::transport(QStringLiteral("NimbrelAIEncodingError"))));
    QCOMPARE(world.fallbacks, 1);
    QTest::qWait(50);
    QVERIFY(world.transport->sent.isEmpty());
    QVERIFY(world.server.requests().isEmpty());

    // A provider key that would end its header early is not sent either.
    r.maxCostUsd.reset();
    r.userProviderKey = QStringLiteral("sk\r\nX-Admin: 1");
    QCOMPARE(world.callJson(r).path, NimbrelAIPath::fallback(NimbrelAIFallbackReason::transport(
                                         QStringLiteral("NimbrelAIEncodingError"))));
    QTest::qWait(50);
    QVERIFY(world.server.requests().isEmpty());
}

void NimbrelAITest::deviceReplies_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("onDevice");
    QTest::addRow("plain JSON") << R"({"kind":"block","confidence":1})" << true;
    QTest::addRow("white space around") << "\n  {\"kind\":\"block\",\"confidence\":1}\t\n" << true;
    QTest::addRow("fence with a language tag")
        << "```json\n{\"kind\":\"block\",\n \"confidence\":1}\n```" << true;
    QTest::addRow("fence never closed") << "```\n{\"kind\":\"block\",\"confidence\":1}" << true;
    QTest::addRow("extra keys ignored") << R"({"kind":"block","confidence":1,"why":"solo"})" << true;
    QTest::addRow("prose before the JSON") << "Sure! {\"kind\":\"block\",\"confidence\":1}" << false;
    QTest::addRow("text after the JSON") << "{\"kind\":\"block\",\"confidence\":1} done" << false;
    QTest::addRow("a key missing") << R"({"kind":"block"})" << false;
    QTest::addRow("keys in another case") << R"({"Kind":"block","Confidence":1})" << false;
    QTest::addRow("empty") << "" << false;
}

void NimbrelAITest::deviceReplies()
{
    QFETCH(QString, reply);
    QFETCH(bool, onDevice);
    World world;
    world.model->available = true;
    world.model->reply = reply;
    world.server.on("POST", "/v1/call", FakeReply::json(gatewayOk()));
    const auto result = world.callJson(request());
    if (onDevice) {
        QCOMPARE(result.path, NimbrelAIPath::onDevice());
        QCOMPARE(result.value, (KindAnswer{"block", 1}));
        QCOMPARE(result.costUsd, std::optional<double>(0));
        QCOMPARE(result.mode, std::optional<QString>("on_device"));
        QCOMPARE(result.receiptId, std::nullopt);
        QVERIFY(result.latencyMs);
        QVERIFY(world.server.requests().isEmpty());
    } else {
        QCOMPARE(result.path, NimbrelAIPath::gateway("m-large"));
        QCOMPARE(result.value, (KindAnswer{"meeting", 0.9}));
        QCOMPARE(world.server.requests().size(), 1);
    }
    QCOMPARE(world.fallbacks, 0);
}

void NimbrelAITest::deviceInstructions_data()
{
    QTest::addColumn<std::optional<QString>>("system");
    QTest::addColumn<QString>("expected");
    const QString demand = QStringLiteral("Respond with only valid JSON and nothing else.");
    QTest::addRow("no system") << std::optional<QString>() << demand;
    QTest::addRow("empty system") << std::optional<QString>("") << demand;
    QTest::addRow("a system") << std::optional<QString>("Classify the event.")
                              << "Classify the event.\n" + demand;
}

void NimbrelAITest::deviceInstructions()
{
    QFETCH(std::optional<QString>, system);
    QFETCH(QString, expected);
    World world;
    world.model->available = true;
    world.model->reply = QStringLiteral(R"({"kind":"block","confidence":1})");
    NimbrelAIRequest r = request();
    r.system = system;
    r.schema = NimbrelAIJSON::object({});
    QCOMPARE(world.callJson(r).path, NimbrelAIPath::onDevice());
    QCOMPARE(world.model->asks.size(), 1);
    QCOMPARE(world.model->asks.first().system, std::optional<QString>(expected));
    QCOMPARE(world.model->asks.first().prompt, r.user);
}

void NimbrelAITest::slowDeviceIsCutAtHalfTheBudget()
{
    World world;
    world.model->available = true;
    world.model->delayMs = 60000;
    world.server.on("POST", "/v1/call", FakeReply::json(gatewayOk()));
    const auto result = world.callJson(request(1.6));
    QCOMPARE(result.path, NimbrelAIPath::gateway("m-large"));
    QCOMPARE(world.model->cancels, 1);
    QVERIFY2(*result.latencyMs >= 800, qPrintable(QString::number(*result.latencyMs)));
    // The gateway hears what is left of the budget after the device's half.
    const QJsonObject body = QJsonDocument::fromJson(world.server.requests().first().body).object();
    const qint64 timeoutMs = body.value("timeoutMs").toInteger(-1);
    QVERIFY2(timeoutMs > 0 && timeoutMs <= 800, qPrintable(QString::number(timeoutMs)));
    // Its own time-out is never below a second.
    QCOMPARE(world.transport->sent.size(), 1);
    QCOMPARE(world.transport->sent.first().timeoutSeconds, 1.0);
}

void NimbrelAITest::gatewayStatusAndCode_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<NimbrelAIPath>("path");
    const auto reason = [](NimbrelAIFallbackReason r) { return NimbrelAIPath::fallback(r); };
    QTest::addRow("200 ok") << 200 << gatewayOk() << NimbrelAIPath::gateway("m-large");
    QTest::addRow("200 json wins over text")
        << 200 << gatewayOk(R"("text":"not json","json":{"kind":"meeting","confidence":0.9})")
        << NimbrelAIPath::gateway("m-large");
    QTest::addRow("200 answer in the text")
        << 200 << gatewayOk(R"("text":"{\"kind\":\"meeting\",\"confidence\":0.9}")")
        << NimbrelAIPath::gateway("m-large");
    QTest::addRow("200 ok false with a code")
        << 200 << QByteArray(R"({"ok":false,"model":"m","code":"daily_cap"})")
        << reason(NimbrelAIFallbackReason::decodeFailure());
    QTest::addRow("200 without a model") << 200 << QByteArray(R"({"ok":true,"text":"hi"})")
                                         << reason(NimbrelAIFallbackReason::decodeFailure());
    QTest::addRow("200 not JSON") << 200 << QByteArray("<html/>")
                                  << reason(NimbrelAIFallbackReason::decodeFailure());
    QTest::addRow("200 answer not a T") << 200 << gatewayOk(R"("json":{"kind":"meeting"})")
                                        << reason(NimbrelAIFallbackReason::decodeFailure());
    QTest::addRow("200 neither json nor text")
        << 200 << gatewayOk(R"("mode":"x")") << reason(NimbrelAIFallbackReason::decodeFailure());
    QTest::addRow("429 code timeout wins")
        << 429 << QByteArray(R"({"code":"timeout"})") << reason(NimbrelAIFallbackReason::timeout());
    QTest::addRow("429 unknown code")
        << 429 << QByteArray(R"({"code":"slow_down"})") << reason(NimbrelAIFallbackReason::dailyCap());
    QTest::addRow("429 empty body") << 429 << QByteArray() << reason(NimbrelAIFallbackReason::dailyCap());
    QTest::addRow("418 unnamed") << 418 << QByteArray() << reason(NimbrelAIFallbackReason::httpStatus(418));
    QTest::addRow("401") << 401 << QByteArray() << reason(NimbrelAIFallbackReason::badKey());
    QTest::addRow("413") << 413 << QByteArray() << reason(NimbrelAIFallbackReason::budgetExceeded());
    QTest::addRow("503") << 503 << QByteArray() << reason(NimbrelAIFallbackReason::providerUnavailable());
    QTest::addRow("504") << 504 << QByteArray() << reason(NimbrelAIFallbackReason::timeout());
    QTest::addRow("500 code bad_key")
        << 500 << QByteArray(R"({"ok":false,"code":"bad_key"})") << reason(NimbrelAIFallbackReason::badKey());
    QTest::addRow("500 code daily_cap")
        << 500 << QByteArray(R"({"code":"daily_cap"})") << reason(NimbrelAIFallbackReason::dailyCap());
    QTest::addRow("500 code budget_exceeded") << 500 << QByteArray(R"({"code":"budget_exceeded"})")
                                              << reason(NimbrelAIFallbackReason::budgetExceeded());
    QTest::addRow("500 code provider_unavailable") << 500 << QByteArray(R"({"code":"provider_unavailable"})")
                                                   << reason(NimbrelAIFallbackReason::providerUnavailable());
    QTest::addRow("500 code in another case")
        << 500 << QByteArray(R"({"code":"Bad_Key"})") << reason(NimbrelAIFallbackReason::httpStatus(500));
    QTest::addRow("503 unreadable error body names nothing")
        << 503 << QByteArray(R"({"ok":"no","code":"bad_key"})")
        << reason(NimbrelAIFallbackReason::providerUnavailable());
    QTest::addRow("302 redirect is no answer")
        << 302 << QByteArray() << reason(NimbrelAIFallbackReason::httpStatus(302));
}

void NimbrelAITest::gatewayStatusAndCode()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(NimbrelAIPath, path);
    World world;
    world.server.on("POST", "/v1/call", FakeReply::json(body, status));
    const auto result = world.callJson(request());
    QVERIFY2(result.path == path, qPrintable(result.path.description()));
    const bool fellBack = path.kind() == NimbrelAIPath::Kind::fallback;
    QCOMPARE(world.fallbacks, fellBack ? 1 : 0);
    QCOMPARE(result.value, fellBack ? fallbackKind : (KindAnswer{"meeting", 0.9}));
    if (fellBack) {
        QCOMPARE(result.costUsd, std::nullopt);
        QCOMPARE(result.mode, std::nullopt);
        QCOMPARE(result.receiptId, std::nullopt);
        QVERIFY(result.latencyMs);
    }
    QCOMPARE(world.server.requests().size(), 1);
}

void NimbrelAITest::transportErrors_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<double>("budget");
    QTest::addColumn<NimbrelAIFallbackReason>("reason");
    QTest::addRow("dropped connection")
        << FakeReply::dropConnection() << 5.0 << NimbrelAIFallbackReason::transport("RemoteHostClosedError");
    QTest::addRow("no answer within the budget")
        << FakeReply::noAnswer() << 0.4 << NimbrelAIFallbackReason::timeout();
    FakeReply slow = FakeReply::json(gatewayOk());
    slow.delayMs = 3000;
    QTest::addRow("slow answer after the budget") << slow << 0.5 << NimbrelAIFallbackReason::timeout();
}

void NimbrelAITest::transportErrors()
{
    QFETCH(FakeReply, reply);
    QFETCH(double, budget);
    QFETCH(NimbrelAIFallbackReason, reason);
    World world;
    world.server.on("POST", "/v1/call", reply);
    const auto result = world.callJson(request(budget));
    QVERIFY2(result.path == NimbrelAIPath::fallback(reason), qPrintable(result.path.description()));
    QCOMPARE(world.fallbacks, 1);
    QVERIFY(*result.latencyMs < qint64(budget * 1000) + 1000);
}

void NimbrelAITest::answerThatIsNotHttp()
{
    // A gateway address that is no web address at all: the answer has no HTTP status.
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkpath("v1"));
    QFile file(folder.filePath("v1/call"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(gatewayOk());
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
    QVERIFY(peer.listen(QHostAddress::LocalHost));
    connect(&peer, &QTcpServer::newConnection, &peer, [&peer] {
        QTcpSocket *socket = peer.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            socket->write("SSH-2.0-OpenSSH_9.2\r\n\r\n");
            socket->disconnectFromHost();
        });
    });
    config.gatewayURL = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(peer.serverPort()));
    ai = NimbrelAI(config, world.transport, world.model);
    result = world.await<KindAnswer>(
        [&](auto done) { ai.call<KindAnswer>(request(), world.countingFallback(), nullptr, done); });
    QCOMPARE(result.path, NimbrelAIPath::fallback(
                              NimbrelAIFallbackReason::transport(QStringLiteral("RemoteHostClosedError"))));
    QCOMPARE(world.fallbacks, 2);
}

void NimbrelAITest::gatewayPathFields()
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
    const auto bare = world.callJson(request());
    QCOMPARE(bare.costUsd, std::nullopt);
    QCOMPARE(bare.mode, std::nullopt);
    QCOMPARE(bare.receiptId, std::nullopt);
}

void NimbrelAITest::headersSentToTheGateway_data()
{
    QTest::addColumn<std::optional<QString>>("providerKey");
    QTest::addColumn<QByteArray>("header");
    QTest::addRow("absent") << std::optional<QString>() << QByteArray();
    QTest::addRow("empty") << std::optional<QString>("") << QByteArray();
    QTest::addRow("given") << std::optional<QString>("sk-own") << QByteArray("sk-own");
}

void NimbrelAITest::headersSentToTheGateway()
{
    QFETCH(std::optional<QString>, providerKey);
    QFETCH(QByteArray, header);
    World world;
    world.server.on("POST", "/gw/v1/call", FakeReply::json(gatewayOk()));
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
    QCOMPARE(sent.headers.contains("x-user-provider-key"), !header.isEmpty());
    QCOMPARE(sent.headers.value("x-user-provider-key"), header);
    QVERIFY(sent.query.isEmpty());
    QCOMPARE(world.transport->sent.first().header("Authorization"), QByteArray("Bearer "));
}

void NimbrelAITest::reasonFromError_data()
{
    QTest::addColumn<NimbrelAIError>("error");
    QTest::addColumn<NimbrelAIFallbackReason>("reason");
    QTest::addRow("hard time-out") << NimbrelAIError::hardTimeout() << NimbrelAIFallbackReason::timeout();
    QTest::addRow("transfer time-out") << NimbrelAIError::timedOut() << NimbrelAIFallbackReason::timeout();
    QTest::addRow("JSON reading") << NimbrelAIError::reading() << NimbrelAIFallbackReason::decodeFailure();
    QTest::addRow("decode error") << NimbrelAIError::decode() << NimbrelAIFallbackReason::decodeFailure();
    QTest::addRow("body writer") << NimbrelAIError::encoding()
                                 << NimbrelAIFallbackReason::transport("NimbrelAIEncodingError");
    QTest::addRow("not HTTP") << NimbrelAIError::other("badServerResponse")
                              << NimbrelAIFallbackReason::transport("badServerResponse");
    QTest::addRow("no device model") << NimbrelAIError::onDeviceUnavailable()
                                     << NimbrelAIFallbackReason::transport("OnDeviceUnavailable");
}

void NimbrelAITest::reasonFromError()
{
    QFETCH(NimbrelAIError, error);
    QFETCH(NimbrelAIFallbackReason, reason);
    QCOMPARE(NimbrelAI::reason(error), reason);
}

void NimbrelAITest::textCall()
{
    World world;
    world.model->available = true;
    world.model->reply = QStringLiteral("  Dentist\n");
    const NimbrelAI ai = world.client();
    const auto run = [&](const NimbrelAIRequest &r) {
        return world.await<QString>([&](auto done) {
            ai.call(
                r,
                [&world] {
                    ++world.fallbacks;
                    return QStringLiteral("fallback");
                },
                nullptr, done);
        });
    };
    // On the device: the reply as it came, the instructions unchanged (absent stays absent).
    auto result = run(request());
    QCOMPARE(result.path, NimbrelAIPath::onDevice());
    QCOMPARE(result.value, QStringLiteral("  Dentist\n"));
    QCOMPARE(world.model->asks.first().system, std::nullopt);

    // From the gateway: the text as it came, even with a JSON value beside it.
    world.model->available = false;
    world.server.on("POST", "/v1/call",
                    FakeReply::json(R"({"ok":true,"model":"m","text":" x ","json":{"a":1}})"));
    result = run(request());
    QCOMPARE(result.path, NimbrelAIPath::gateway("m"));
    QCOMPARE(result.value, QStringLiteral(" x "));
    QCOMPARE(world.fallbacks, 0);
}

void NimbrelAITest::textCallWithoutTextFallsBack()
{
    World world;
    world.server.on("POST", "/v1/call", FakeReply::json(R"({"ok":true,"model":"m","json":"only json"})"));
    const NimbrelAI ai = world.client();
    const auto result = world.await<QString>([&](auto done) {
        ai.call(
            request(),
            [&world] {
                ++world.fallbacks;
                return QStringLiteral("fallback");
            },
            nullptr, done);
    });
    QCOMPARE(result.path, NimbrelAIPath::fallback(NimbrelAIFallbackReason::decodeFailure()));
    QCOMPARE(result.value, QStringLiteral("fallback"));
    QCOMPARE(world.fallbacks, 1);
}

void NimbrelAITest::guidedCallTriesOnlyAGuidedModel()
{
    World world;
    world.server.on("POST", "/v1/call", FakeReply::json(gatewayOk()));
    // A model without guided generation is never asked.
    auto plain = std::make_shared<FakePlainModel>();
    plain->inner.available = true;
    plain->inner.reply = QStringLiteral(R"({"kind":"block","confidence":1})");
    NimbrelAI ai = world.client(plain);
    auto result = world.await<KindAnswer>(
        [&](auto done) { ai.callGuided<KindAnswer>(request(), world.countingFallback(), nullptr, done); });
    QCOMPARE(result.path, NimbrelAIPath::gateway("m-large"));
    QVERIFY(plain->inner.asks.isEmpty());

    // A guided model yields the value itself, with the instructions unchanged.
    world.model->available = true;
    world.model->generated = KindAnswer{"reminder", 0.5};
    ai = world.client();
    NimbrelAIRequest r = request();
    r.system = QStringLiteral("Be exact.");
    result = world.await<KindAnswer>(
        [&](auto done) { ai.callGuided<KindAnswer>(r, world.countingFallback(), nullptr, done); });
    QCOMPARE(result.path, NimbrelAIPath::onDevice());
    QCOMPARE(result.value, (KindAnswer{"reminder", 0.5}));
    QCOMPARE(world.model->asks.last().system, std::optional<QString>("Be exact."));

    // A value of another type is no answer: the gateway is asked.
    world.model->generated = QStringLiteral("reminder");
    result = world.await<KindAnswer>(
        [&](auto done) { ai.callGuided<KindAnswer>(request(), world.countingFallback(), nullptr, done); });
    QCOMPARE(result.path, NimbrelAIPath::gateway("m-large"));
    QCOMPARE(world.fallbacks, 0);
}

void NimbrelAITest::vote_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QString>("models");
    QTest::addColumn<int>("votes");
    QTest::addRow("agreement 0.67 keeps the answer")
        << QByteArray(R"({"answer":"meeting","agreement":0.67,"votes":[{"model":"a","answer":"meeting"},)"
                      R"({"model":"b","answer":"meeting"}],"cost_usd":0.02})")
        << std::optional<QString>("meeting") << "a+b" << 2;
    QTest::addRow("agreement 0.66 drops it, votes stay")
        << QByteArray(R"({"answer":"meeting","agreement":0.66,"votes":[{"model":"a","answer":"meeting"},)"
                      R"({"model":"b","answer":"block"},{"model":"c"}]})")
        << std::optional<QString>() << "a+b+c" << 3;
    QTest::addRow("no votes") << QByteArray(R"({"agreement":1,"votes":[]})") << std::optional<QString>() << ""
                              << 0;
}

void NimbrelAITest::vote()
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
    ai.pellux(
        question,
        [&world] {
            ++world.fallbacks;
            return std::optional<QString>("fb");
        },
        nullptr, [&](NimbrelAIPelluxResult result) { got = result; });
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
    QCOMPARE(got->answer, answer);
    QCOMPARE(got->path, NimbrelAIPath::gateway(models));
    QCOMPARE(got->votes.size(), votes);
    if (votes > 0) QCOMPARE(got->votes.first(), (NimbrelAIVote{"a", QStringLiteral("meeting")}));
    QCOMPARE(world.fallbacks, 0);
    const QJsonObject sent = QJsonDocument::fromJson(world.server.requests().first().body).object();
    QVERIFY(!sent.contains("choices"));
    QCOMPARE(world.transport->sent.first().timeoutSeconds, 5.0);
    QCOMPARE(world.transport->sent.first().header("X-End-User"), QByteArray("install-1"));
}

void NimbrelAITest::voteFallsBack()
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
    QCOMPARE(got->agreement, 0.0);
    QVERIFY(got->votes.isEmpty());
    QCOMPARE(got->costUsd, std::nullopt);
    QCOMPARE(world.fallbacks, 1);
    QCOMPARE(world.transport->sent.first().timeoutSeconds, 1.0);

    // An unreadable vote answer falls back with a decode failure.
    world.server.on("POST", "/v1/pellux", FakeReply::json(R"({"agreement":"high","votes":[]})"));
    got.reset();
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
    QCOMPARE(world.transport->sent.size(), 3);
}

void NimbrelAITest::destroyedContextAbortsTheCall()
{
    World world;
    world.server.on("POST", "/v1/call", FakeReply::noAnswer());
    const NimbrelAI ai = world.client();
    auto *context = new QObject;
    bool delivered = false;
    ai.call<KindAnswer>(request(5), world.countingFallback(), context,
                        [&](NimbrelAIResult<KindAnswer>) { delivered = true; });
    QVERIFY(world.server.waitForRequests(1));
    QCOMPARE(world.session->findChildren<QNetworkReply *>().size(), 1);
    delete context;
    QTRY_COMPARE(world.session->findChildren<QNetworkReply *>().size(), 0);
    QTest::qWait(200);
    QVERIFY(!delivered);
    QCOMPARE(world.fallbacks, 0);
}

void NimbrelAITest::latencyIsTheClientsOwn()
{
    World world;
    FakeReply slow =
        FakeReply::json(gatewayOk(R"("json":{"kind":"meeting","confidence":0.9},"latency_ms":1)"));
    slow.delayMs = 300;
    world.server.on("POST", "/v1/call", slow);
    const auto result = world.callJson(request());
    QCOMPARE(result.path, NimbrelAIPath::gateway("m-large"));
    QVERIFY2(*result.latencyMs >= 300, qPrintable(QString::number(*result.latencyMs)));
}

void NimbrelAITest::decodeReadsBareScalars_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<double>("value");
    QTest::addRow("a bare number") << "42" << true << 42.0;
    QTest::addRow("fenced number") << "```\n7\n```" << true << 7.0;
    QTest::addRow("two numbers") << "1, 2" << false << 0.0;
    QTest::addRow("a number in an array") << "[1]" << false << 0.0;
    QTest::addRow("a closing bracket smuggled in") << "1],[2" << false << 0.0;
}

void NimbrelAITest::decodeReadsBareScalars()
{
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(double, value);
    const auto read = NimbrelAI::decode<double>(text, std::nullopt);
    QCOMPARE(read.ok(), readable);
    if (readable) QCOMPARE(read.value(), value);
    // Neither text nor JSON is the decode error.
    QCOMPARE(NimbrelAI::decode<double>(std::nullopt, std::nullopt).error(), NimbrelAIError::decode());
}

QTEST_GUILESS_MAIN(NimbrelAITest)
#include "tst_NimbrelAI.moc"
