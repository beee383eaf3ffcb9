/*
 * Wires a client to a local server over real networking and turns its callback calls into blocking
 * ones, so a test can compare a returned result. A test scripts the server and the model first,
 * awaits a call, then reads what was recorded: requests in the transport, prompts in the model,
 * fallback runs in a counter. Clients made by one world share its transport and, unless given
 * another, its model, so those records add up across calls. The model starts unavailable, so a
 * test of the device path must switch it on.
 */
#pragma once

// The AI client's test world: a fake gateway on 127.0.0.1, the real transport that keeps what it sent,
// a fake on-device model, and an answer type with its fallback.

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

namespace tessel::test {

// The answer type of these tests: a kind and a confidence, both required; other keys ignored.
struct KindAnswer
{
    QString kind;
    double confidence = 0;

    // Types are checked strictly and nothing is converted: a missing key or a confidence written
    // as "0.9" gives no answer.
    static std::optional<KindAnswer> fromJson(const QJsonValue &value)
    {
        if (!value.isObject()) return std::nullopt;
        const QJsonObject object = value.toObject();
        if (!object.value("kind").isString() || !object.value("confidence").isDouble()) return std::nullopt;
        return KindAnswer{object.value("kind").toString(), object.value("confidence").toDouble()};
    }
    friend bool operator==(const KindAnswer &, const KindAnswer &) = default;
};

inline const KindAnswer fallbackKind{QStringLiteral("unknown"), 0};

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
        // Recorded before it is forwarded, so an empty list proves that the client never got as
        // far as the transport, whatever became of the request later.
        sent.append(request);
        return real.send(request, std::move(done));
    }
};

// `extra` is spliced in raw after a comma, so it must be one or more whole JSON members with no
// trailing comma.
inline QByteArray gatewayOk(const QByteArray &extra = R"("json":{"kind":"meeting","confidence":0.9})")
{
    return R"({"ok":true,"model":"m-large",)" + extra + "}";
}

struct World
{
    FakeServer server;
    // Declared before the transport, whose initializer reads this pointer.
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

    // Runs the event loop until the result comes. The callback writes to locals by reference, so
    // it must not come after this returns.
    template <class T>
    NimbrelAIResult<T> await(const std::function<void(std::function<void(NimbrelAIResult<T>)>)> &start)
    {
        std::optional<NimbrelAIResult<T>> got;
        int deliveries = 0;
        start([&](NimbrelAIResult<T> result) {
            ++deliveries;
            got = std::move(result);
        });
        // QVERIFY leaves its function with a bare return, so it needs a void lambda here; a
        // failure is recorded and the wait goes on.
        [&] { QVERIFY(!got); }(); // never from inside the call
        if (!QTest::qWaitFor([&] { return got.has_value(); }, tessel::test::mustComeMs))
            qFatal("the AI call never ended");
        // Keeps the loop turning a little longer so that a second delivery would be counted.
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

// The budget is in seconds. Task and length both suit the device, so the model's availability
// decides whether it is tried.
inline NimbrelAIRequest request(double budget = 5)
{
    NimbrelAIRequest r;
    r.task = QStringLiteral("classify");
    r.user = QStringLiteral("Sync with Ana");
    r.consumer = QStringLiteral("event-kind");
    r.timeout = budget;
    return r;
}

} // namespace tessel::test
