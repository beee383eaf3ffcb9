// The AI client against a fake gateway on 127.0.0.1 and fake on-device models: eligibility, the run
// with its budget, the on-device path, the text and guided calls, cancelling and decoding.

#include "AiCallWorld.h"

using namespace tessel;
using namespace tessel::test;

// Most tests follow one pattern: script the world, make one call, then check which path answered
// and what the server, the model and the fallback counter saw. The counters are as important as
// the result, since they show that a path was not even tried. `eligibility` and
// `decodeReadsBareScalars` need no world, as nothing is sent there.
class NimbrelAITest : public QObject
{
    Q_OBJECT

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
    void textCall();
    void textCallWithoutTextFallsBack();
    void guidedCallTriesOnlyAGuidedModel();
    void destroyedContextAbortsTheCall();
    void latencyIsTheClientsOwn();
    void decodeReadsBareScalars_data();
    void decodeReadsBareScalars();
};

// Each refused row differs from a passing one in a single condition, so a failure names the rule
// that broke.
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
    // The limit covers user text and system text together: 9000 + 2 = 9002 characters still pass,
    // and one more does not.
    QTest::addRow("9002 characters with the system")
        << true << "classify" << true << QString(9000, 'a') << std::optional<QString>("bb") << true;
    QTest::addRow("9003 characters with the system")
        << true << "classify" << true << QString(9000, 'a') << std::optional<QString>("bbb") << false;
    // Each family emoji is eight UTF-16 units and one character.
    QString families;
    // 9002 families take 9002 * 8 = 72,016 UTF-16 units, so a check built on `QString::size()`
    // would refuse this row, which must pass.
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
    // There is no transport because the question of eligibility is answered without sending
    // anything.
    const NimbrelAI ai(NimbrelAIConfig{QUrl("http://127.0.0.1:9"), "pk", "u"}, nullptr, model);
    NimbrelAIRequest r = request();
    r.allowOnDevice = allow;
    r.task = task;
    r.user = user;
    r.system = system;
    QCOMPARE(ai.eligibleForOnDevice(r), expected);
}

// Shows that a real call obeys the same limit as `eligibleForOnDevice`, one character on either
// side of it.
void NimbrelAITest::eligibleEdgeGoesToDeviceAndBeyondItToGateway()
{
    World world;
    world.model->available = true;
    world.model->reply = QStringLiteral(R"({"kind":"block","confidence":1})");
    world.server.on("POST", "/v1/call", FakeReply::json(gatewayOk()));
    NimbrelAIRequest r = request();
    // No system text is set, so the user text uses up the whole limit. The JSON demand that the
    // client adds to the device's instructions is therefore not counted.
    r.user = QString(9002, 'a');
    QCOMPARE(world.callJson(r).path, NimbrelAIPath::onDevice());
    QCOMPARE(world.model->asks.size(), 1);
    QVERIFY(world.server.requests().isEmpty());

    r.user = QString(9003, 'a');
    QCOMPARE(world.callJson(r).path, NimbrelAIPath::gateway("m-large"));
    // Still the single ask from the first call: a text that is too long skips the device
    // altogether instead of being tried there and failing.
    QCOMPARE(world.model->asks.size(), 1);
    QCOMPARE(world.server.requests().size(), 1);
}

// Infinity belongs here too: a budget without an end is treated like no budget, although
// `HardTimeout::limitNs` on its own clamps infinity to the largest limit.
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
    // Together with the unavailable model this leaves the gateway as the only path the call could
    // have tried.
    r.task = QStringLiteral("chat"); // not for the device
    const auto result = world.callJson(r);
    QCOMPARE(result.path, NimbrelAIPath::fallback(NimbrelAIFallbackReason::timeout()));
    QCOMPARE(result.value, fallbackKind);
    QVERIFY(result.latencyMs);
    QVERIFY(*result.latencyMs < 1000);
    QCOMPARE(world.fallbacks, 1);
    // Gives a request that was started in spite of the fallback time to arrive before the lists
    // are checked.
    QTest::qWait(50);
    QVERIFY(world.server.requests().isEmpty());
    QVERIFY(world.transport->sent.isEmpty());
}

void NimbrelAITest::unwritableBodySendsNothing()
{
    World world;
    world.server.on("POST", "/v1/call", FakeReply::json(gatewayOk()));
    NimbrelAIRequest r = request();
    // JSON has no number for infinity, so the body cannot be written. The call must end in the
    // fallback rather than go out with the cost limit lost or changed.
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
    // The cost limit has just been cleared, so only the key can cause this failure. A line break
    // inside a header value would start a new header, here `X-Admin`.
    r.userProviderKey = QStringLiteral("sk\r\nX-Admin: 1");
    QCOMPARE(world.callJson(r).path, NimbrelAIPath::fallback(NimbrelAIFallbackReason::transport(
                                         QStringLiteral("NimbrelAIEncodingError"))));
    QTest::qWait(50);
    QVERIFY(world.server.requests().isEmpty());
}

// White space and a code fence around the JSON are tolerated, even a fence that is never closed.
// Prose before or after it is not: the client does not search a reply for JSON. Where `onDevice`
// is false, the gateway is expected to answer instead.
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
    // JSON keys are matched by exact case, so the answer type finds neither of its two keys.
    QTest::addRow("keys in another case") << R"({"Kind":"block","Confidence":1})" << false;
    QTest::addRow("empty") << "" << false;
}

// The device and the gateway are scripted with different answers, `block` with 1 and `meeting`
// with 0.9, so the value as well as the path tells which of them was used.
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
        // The extra parentheses keep the macro from splitting the braced value at its comma.
        QCOMPARE(result.value, (KindAnswer{"block", 1}));
        // An answer from the device costs exactly 0 rather than being unknown, and it has no
        // receipt.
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
    // Holds for both kinds of row: an unreadable device reply leads on to the gateway, and the
    // fallback is reserved for when that fails too.
    QCOMPARE(world.fallbacks, 0);
}

// An empty system text counts as none, so the demand is not preceded by a stray line break.
// Otherwise the caller's text comes first and the demand follows on its own line.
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
    // A schema is set to show that it adds nothing to the device's instructions: the expected text
    // is the same as without one.
    r.schema = NimbrelAIJSON::object({});
    QCOMPARE(world.callJson(r).path, NimbrelAIPath::onDevice());
    QCOMPARE(world.model->asks.size(), 1);
    QCOMPARE(world.model->asks.first().system, std::optional<QString>(expected));
    // The demand goes into the instructions only; the user's text reaches the model untouched.
    QCOMPARE(world.model->asks.first().prompt, r.user);
}

void NimbrelAITest::slowDeviceIsCutAtHalfTheBudget()
{
    World world;
    world.model->available = true;
    // A minute, far beyond the budget, so only a cut by the client can end the device's attempt.
    world.model->delayMs = 60000;
    world.server.on("POST", "/v1/call", FakeReply::json(gatewayOk()));
    // Half of 1.6 s is 0.8 s, so the device is cancelled at 800 ms and at most 800 ms remain for
    // the gateway.
    const auto result = world.callJson(request(1.6));
    QCOMPARE(result.path, NimbrelAIPath::gateway("m-large"));
    QCOMPARE(world.model->cancels, 1);
    // The latency covers the whole call, including the time lost on the device, and not just the
    // gateway's part.
    QVERIFY2(*result.latencyMs >= 800, qPrintable(QString::number(*result.latencyMs)));
    // The gateway hears what is left of the budget after the device's half.
    const QJsonObject body = QJsonDocument::fromJson(world.server.requests().first().body).object();
    // A missing or non-integer field reads as -1 and fails the check that follows.
    const qint64 timeoutMs = body.value("timeoutMs").toInteger(-1);
    QVERIFY2(timeoutMs > 0 && timeoutMs <= 800, qPrintable(QString::number(timeoutMs)));
    // Its own time-out is never below a second.
    QCOMPARE(world.transport->sent.size(), 1);
    // At most 0.8 s is left, which is raised to 1.0 here, while the `timeoutMs` in the body keeps
    // the true remainder.
    QCOMPARE(world.transport->sent.first().timeoutSeconds, 1.0);
}

// Text calls pass the reply through untrimmed on both paths. One client makes both calls, which
// shows that it asks for the model's availability at each call and not once when it is made.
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
    // A text call adds no demand for JSON, unlike the calls that decode an answer type.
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

// The gateway's answer succeeds but carries only a JSON string. That string is not taken for the
// missing text, so the call ends as a decode failure with the fallback's value.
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
    // This reply would satisfy an ordinary JSON call, so the only thing that keeps this model out
    // is its lack of guided generation.
    plain->inner.reply = QStringLiteral(R"({"kind":"block","confidence":1})");
    NimbrelAI ai = world.client(plain);
    auto result = world.await<KindAnswer>(
        [&](auto done) { ai.callGuided<KindAnswer>(request(), world.countingFallback(), nullptr, done); });
    QCOMPARE(result.path, NimbrelAIPath::gateway("m-large"));
    QVERIFY(plain->inner.asks.isEmpty());

    // A guided model yields the value itself, with the instructions unchanged.
    world.model->available = true;
    // Travels as a `std::any` with no JSON in between, so its held type must be exactly the one
    // the call asks for.
    world.model->generated = KindAnswer{"reminder", 0.5};
    // Made anew without a device argument, which switches from the plain model to the world's
    // guided one.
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
    // The model now holds a QString where a KindAnswer is wanted. The mismatch is handled like a
    // failed attempt on the device, so the gateway answers and no fallback runs.
    result = world.await<KindAnswer>(
        [&](auto done) { ai.callGuided<KindAnswer>(request(), world.countingFallback(), nullptr, done); });
    QCOMPARE(result.path, NimbrelAIPath::gateway("m-large"));
    QCOMPARE(world.fallbacks, 0);
}

// Destroying the context is a cancel and not a failure: the request is aborted and the caller gets
// nothing, not even the fallback.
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
    // Replies are children of the session. One child here proves that the request is still open,
    // so its disappearance below means something.
    QCOMPARE(world.session->findChildren<QNetworkReply *>().size(), 1);
    delete context;
    QTRY_COMPARE(world.session->findChildren<QNetworkReply *>().size(), 0);
    // Leaves time for a late delivery, which would set `delivered` or run the fallback.
    QTest::qWait(200);
    QVERIFY(!delivered);
    QCOMPARE(world.fallbacks, 0);
}

void NimbrelAITest::latencyIsTheClientsOwn()
{
    World world;
    // The server claims a latency of 1 ms but holds its answer for 300 ms, so a result of at least
    // 300 can only be the client's own measurement.
    FakeReply slow =
        FakeReply::json(gatewayOk(R"("json":{"kind":"meeting","confidence":0.9},"latency_ms":1)"));
    slow.delayMs = 300;
    world.server.on("POST", "/v1/call", slow);
    const auto result = world.callJson(request());
    QCOMPARE(result.path, NimbrelAIPath::gateway("m-large"));
    QVERIFY2(*result.latencyMs >= 300, qPrintable(QString::number(*result.latencyMs)));
}

// The refused rows matter if bare values are read by wrapping them in brackets: `1, 2` would turn
// into an array of two, and `1],[2` into `[1],[2]`. Neither may pass as one number, and an array
// that holds a number is not a number either.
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
    // A failed read has no value to compare; the 0.0 in those rows only fills the column.
    if (readable) QCOMPARE(read.value(), value);
    // Neither text nor JSON is the decode error.
    QCOMPARE(NimbrelAI::decode<double>(std::nullopt, std::nullopt).error(), NimbrelAIError::decode());
}

QTEST_GUILESS_MAIN(NimbrelAITest)
#include "tst_NimbrelAI.moc"
