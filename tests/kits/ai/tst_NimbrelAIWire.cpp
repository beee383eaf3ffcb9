// The AI gateway's wire format: the request bodies and headers the client writes, the strict reading of
// the three answers, and the free-form JSON value.

#include "kits/ai/GatewayCallResponse.h"
#include "kits/ai/GatewayErrorBody.h"
#include "kits/ai/GatewayPelluxResponse.h"
#include "kits/ai/NimbrelAIJSON.h"
#include "kits/ai/NimbrelAIPelluxRequest.h"
#include "kits/ai/NimbrelAIRequest.h"
#include "kits/ai/NimbrelAIWire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <limits>

using namespace tessel;

namespace {

// Invalid JSON, or JSON that is no object, comes back as an empty object, so a broken body shows
// up as missing keys in the caller's checks.
QJsonObject wireObject(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

// The text is wrapped in an array because a bare value such as 1 is not accepted as a document by
// every Qt release: 1 becomes [1], and its first element is read. The text must be readable, since
// value() has nothing to return otherwise.
NimbrelAIJSON wireParse(const QByteArray &text)
{
    return NimbrelAIJSON::read(QJsonDocument::fromJson("[" + text + "]").array().first()).value();
}

// Names the reader a table row is meant for, so that one table can hold the rules of all three
// answers.
enum class Answer { call, pellux, error };

// Reduces a strict read to yes or no. The fields themselves are checked in the tests for each
// answer.
bool readable(Answer kind, const QByteArray &body)
{
    switch (kind) {
    case Answer::call:
        return GatewayCallResponse::read(body).has_value();
    case Answer::pellux:
        return GatewayPelluxResponse::read(body).has_value();
    case Answer::error:
        return GatewayErrorBody::read(body).has_value();
    }
    // Reached only by a value outside the enum. The switch has no default label, so that a
    // compiler can warn when an enumerator is added without a case.
    return false;
}

} // namespace

// No network is involved: the tests call the writers and readers directly on byte arrays. Where a
// slot has a _data partner, it runs once for each row of that table.
class NimbrelAIWireTest : public QObject
{
    Q_OBJECT

private slots:
    void callBodyHoldsExactlyItsPresentKeys();
    void callBodyWritesEveryField();
    void callBodyRefusesNumbersThatAreNotFinite_data();
    void callBodyRefusesNumbersThatAreNotFinite();
    void pelluxBodyLeavesChoicesOutWhenAbsent();
    void headers_data();
    void headers();
    void headerValuesWithLineBreaksAreRefused_data();
    void headerValuesWithLineBreaksAreRefused();
    void pathsAreAppendedAsComponents_data();
    void pathsAreAppendedAsComponents();
    void readingRules_data();
    void readingRules();
    void callAnswerFields();
    void callAnswerNullJsonReadsAsTextOnly();
    void pelluxAnswerFields();
    void jsonReadingOrder_data();
    void jsonReadingOrder();
    void jsonEquality_data();
    void jsonEquality();
    void jsonWriteRefusesNonFinite();
    void requestDescriptionHidesTexts();
};

// Optional fields that are not set must be left out, not written as null, so the exact list of
// keys is compared.
void NimbrelAIWireTest::callBodyHoldsExactlyItsPresentKeys()
{
    NimbrelAIRequest request;
    request.task = QStringLiteral("classify");
    request.user = QStringLiteral("Lunch with Sam");
    request.consumer = QStringLiteral("event-kind");
    const QByteArray body = NimbrelAIWire::callBody(request, 4321).value();
    const QJsonObject object = wireObject(body);
    QStringList keys = object.keys();
    keys.sort();
    QCOMPARE(keys, (QStringList{"consumer", "task", "timeoutMs", "user"}));
    // The time-out is the second argument of callBody, in milliseconds, and is not taken from the
    // request.
    QCOMPARE(object.value("timeoutMs").toInteger(), 4321);
    // Searches the raw bytes, which works only while none of the texts above contains that word.
    QVERIFY(!body.contains("null"));
    QVERIFY(!body.contains('\n')); // compact
}

// Sets the optional fields too, which makes eight keys together with timeoutMs. A new wire field
// has to be added to that count.
void NimbrelAIWireTest::callBodyWritesEveryField()
{
    NimbrelAIRequest request;
    request.task = QStringLiteral("extract");
    request.system = QStringLiteral("Be brief.");
    request.user = QStringLiteral("Dentist at 3");
    request.schema = NimbrelAIJSON::object({{"type", NimbrelAIJSON::string("object")}});
    // This is 2 to the power of 53 plus 1. A double would round it to 9007199254740992, so the
    // value must stay an integer all the way to the text.
    request.maxTokens = 9007199254740993; // beyond a double's exact range: written as the integer
    request.maxCostUsd = 0.002;
    request.consumer = QStringLiteral("address");
    const QByteArray body = NimbrelAIWire::callBody(request, 0).value();
    const QJsonObject object = wireObject(body);
    QCOMPARE(object.size(), 8);
    QCOMPARE(object.value("system").toString(), QStringLiteral("Be brief."));
    QCOMPARE(object.value("schema").toObject().value("type").toString(), QStringLiteral("object"));
    // Compared in the bytes themselves, because a detour through a double while reading could hide
    // a rounding error.
    QVERIFY(body.contains("\"maxTokens\":9007199254740993"));
    QCOMPARE(object.value("maxCostUsd").toDouble(), 0.002);
    // A zero time-out is a value like any other: it is written, not treated as absent.
    QCOMPARE(object.value("timeoutMs").toInteger(), 0);
}

// Each row spoils exactly one place, the cost or the number in the schema, so a refusal can be
// traced to that place.
void NimbrelAIWireTest::callBodyRefusesNumbersThatAreNotFinite_data()
{
    QTest::addColumn<std::optional<double>>("cost");
    QTest::addColumn<double>("schemaNumber");
    constexpr double inf = std::numeric_limits<double>::infinity();
    QTest::addRow("cost is not a number") << std::optional<double>(std::nan("")) << 1.0;
    QTest::addRow("cost is infinite") << std::optional<double>(inf) << 1.0;
    QTest::addRow("deep in the schema") << std::optional<double>() << -inf;
}

// JSON has no notation for infinity or NaN, and Qt's writer puts null in their place. Refusing the
// whole body keeps a cost limit from silently turning into null.
void NimbrelAIWireTest::callBodyRefusesNumbersThatAreNotFinite()
{
    QFETCH(std::optional<double>, cost);
    QFETCH(double, schemaNumber);
    NimbrelAIRequest request;
    request.task = QStringLiteral("classify");
    request.maxCostUsd = cost;
    // The number sits in an array inside an object, so the check has to descend through both kinds
    // of container.
    request.schema = NimbrelAIJSON::object(
        {{"items", NimbrelAIJSON::array({NimbrelAIJSON::number(schemaNumber), NimbrelAIJSON::null()})}});
    QVERIFY(!NimbrelAIWire::callBody(request, 10).has_value());
}

// With only a question set, the body still carries the defaults for task and seats; choices has no
// default and stays out.
void NimbrelAIWireTest::pelluxBodyLeavesChoicesOutWhenAbsent()
{
    NimbrelAIPelluxRequest vote;
    vote.question = QStringLiteral("Meeting or block?");
    QJsonObject object = wireObject(NimbrelAIWire::pelluxBody(vote));
    QStringList keys = object.keys();
    keys.sort();
    QCOMPARE(keys, (QStringList{"question", "seats", "task"}));
    QCOMPARE(object.value("task").toString(), QStringLiteral("classify"));
    QCOMPARE(object.value("seats").toInteger(), 3);

    vote.choices = QStringList{"meeting", "block"};
    vote.seats = 5;
    object = wireObject(NimbrelAIWire::pelluxBody(vote));
    // The array comparison also fixes the order: choices are sent as they were given.
    QCOMPARE(object.value("choices").toArray(), QJsonArray({"meeting", "block"}));
    QCOMPARE(object.value("seats").toInteger(), 5);
}

// The bearer header is sent whatever the product key is, while the provider header depends on a
// key that is present and not empty.
void NimbrelAIWireTest::headers_data()
{
    QTest::addColumn<QString>("productKey");
    QTest::addColumn<std::optional<QString>>("providerKey");
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<QByteArray>("providerHeader");
    QTest::addRow("keys given") << "pk-1" << std::optional<QString>("sk-user") << QByteArray("Bearer pk-1")
                                << QByteArray("sk-user");
    QTest::addRow("empty product key still a bearer")
        << "" << std::optional<QString>() << QByteArray("Bearer ") << QByteArray();
    QTest::addRow("empty provider key sends none")
        << "pk" << std::optional<QString>("") << QByteArray("Bearer pk") << QByteArray();
}

void NimbrelAIWireTest::headers()
{
    QFETCH(QString, productKey);
    QFETCH(std::optional<QString>, providerKey);
    QFETCH(QByteArray, authorization);
    QFETCH(QByteArray, providerHeader);
    NimbrelAIConfig config{QUrl("http://127.0.0.1:9"), productKey, QStringLiteral("install-7")};
    const NimbrelAIHttpRequest http =
        NimbrelAIWire::request(config, NimbrelAIWire::callPath, "{}", 2, providerKey).value();
    QCOMPARE(http.method, QByteArray("POST"));
    QCOMPARE(http.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(http.header("Authorization"), authorization);
    QVERIFY(!http.header("Authorization").isNull());
    QCOMPARE(http.header("X-End-User"), QByteArray("install-7"));
    QCOMPARE(http.header("X-User-Provider-Key"), providerHeader);
    // Three headers are fixed and the fourth is the provider key. The count catches an unexpected
    // header, and also an empty provider header, which would read the same as a missing one.
    QCOMPARE(http.headers.size(), providerHeader.isEmpty() ? 3 : 4);
    QCOMPARE(http.timeoutSeconds, 2.0);
}

// Each row puts a control character into a different one of the three configurable header values,
// so all three have to be checked.
void NimbrelAIWireTest::headerValuesWithLineBreaksAreRefused_data()
{
    QTest::addColumn<QString>("productKey");
    QTest::addColumn<QString>("endUser");
    QTest::addColumn<std::optional<QString>>("providerKey");
    // Written out as it stands, the line break would end the key's header and turn the rest into a
    // header line called X-Admin.
    QTest::addRow("provider key with a header of its own")
        << "pk"
        << "u" << std::optional<QString>("sk\r\nX-Admin: 1");
    QTest::addRow("product key with a line feed") << "pk\n"
                                                  << "u" << std::optional<QString>();
    // The refusal covers more than line breaks: a NUL in the value is enough.
    QTest::addRow("end user with a NUL")
        << "pk" << QStringLiteral("u%1").arg(QChar(0)) << std::optional<QString>();
}

// The request as a whole is refused; it is not sent with the bad value cut short or left out.
void NimbrelAIWireTest::headerValuesWithLineBreaksAreRefused()
{
    QFETCH(QString, productKey);
    QFETCH(QString, endUser);
    QFETCH(std::optional<QString>, providerKey);
    const NimbrelAIConfig config{QUrl("http://127.0.0.1:9"), productKey, endUser};
    QVERIFY(!NimbrelAIWire::request(config, NimbrelAIWire::callPath, "{}", 1, providerKey).has_value());
    // The same keys without the control characters pass.
    const NimbrelAIConfig clean{QUrl("http://127.0.0.1:9"), QStringLiteral("pk"), QStringLiteral("u")};
    // The same words with a space in place of the line break are accepted, so the control
    // characters cause the refusal and not the colon or the header-like text.
    QVERIFY(NimbrelAIWire::request(clean, NimbrelAIWire::callPath, "{}", 1, QStringLiteral("sk X-Admin: 1")));
}

// The base address keeps its own path. Resolving /v1/call as a URL reference would lose /ai, since
// an absolute path replaces the base path.
void NimbrelAIWireTest::pathsAreAppendedAsComponents_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");
    QTest::addRow("bare host") << "http://127.0.0.1:8080"
                               << "http://127.0.0.1:8080/v1/call";
    QTest::addRow("base with a path") << "https://gw.example/ai"
                                      << "https://gw.example/ai/v1/call";
    // The slash at the end must not be doubled: both spellings of the base lead to the same
    // address.
    QTest::addRow("base with a trailing slash") << "https://gw.example/ai/"
                                                << "https://gw.example/ai/v1/call";
}

void NimbrelAIWireTest::pathsAreAppendedAsComponents()
{
    QFETCH(QString, base);
    QFETCH(QString, expected);
    QCOMPARE(NimbrelAIWire::appending(QUrl(base), NimbrelAIWire::callPath).toString(), expected);
}

// The readers are lenient about what they do not know and strict about what they do. Unknown keys
// are ignored, but a known key of the wrong type refuses the whole body, even where the client
// makes no use of it.
void NimbrelAIWireTest::readingRules_data()
{
    QTest::addColumn<Answer>("kind");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("expected");
    // The prefix keeps row names apart between the readers, since names such as "empty body" occur
    // for more than one of them.
    const auto call = [](const char *name, const char *body, bool expected) {
        QTest::addRow("call: %s", name) << Answer::call << QByteArray(body) << expected;
    };
    call("the two required keys", R"({"ok":true,"model":"m"})", true);
    call("every key",
         R"({"ok":true,"text":"t","json":{"a":[1]},"model":"m","tier":"fast","cost_usd":0.1,)"
         R"("latency_ms":12,"escalated":false,"receipt_id":"r","mode":"gateway"})",
         true);
    call("optional keys null",
         R"({"ok":true,"model":"m","text":null,"tier":null,"cost_usd":null,)"
         R"("latency_ms":null,"escalated":null,"receipt_id":null,"mode":null})",
         true);
    // Reading checks only the form. Whether an ok of false is acceptable is decided later by the
    // caller.
    call("ok false still readable", R"({"ok":false,"model":"m"})", true);
    // Model with a capital letter counts as an unknown key here, so its number does no harm next
    // to the proper model.
    call("unknown keys ignored", R"({"ok":true,"model":"m","extra":[{"x":null}],"Model":5})", true);
    // A number's value counts, not its spelling: 12.0 is whole and passes, while 12.5 further down
    // does not.
    call("whole latency written with a point", R"({"ok":true,"model":"m","latency_ms":12.0})", true);
    // The largest signed 64-bit integer. As a double it would round up to 2 to the power of 63,
    // which is out of range, so the reader must take it as an integer.
    call("latency at the top of 64 bits", R"({"ok":true,"model":"m","latency_ms":9223372036854775807})",
         true);
    call("no model even with a text", R"({"ok":true,"text":"hello"})", false);
    call("model null", R"({"ok":true,"model":null})", false);
    call("no ok", R"({"model":"m"})", false);
    call("ok as a string", R"({"ok":"true","model":"m"})", false);
    // No conversion takes place between types: neither 1 nor the string "true" stands in for a
    // boolean.
    call("ok as a number", R"({"ok":1,"model":"m"})", false);
    call("model as a number", R"({"ok":true,"model":7})", false);
    call("text as a number", R"({"ok":true,"model":"m","text":3})", false);
    call("unused tier of the wrong type", R"({"ok":true,"model":"m","tier":1})", false);
    call("unused latency with a fraction", R"({"ok":true,"model":"m","latency_ms":12.5})", false);
    // 1e19 is a whole number, but it exceeds the 64-bit limit of about 9.22e18, so the range has
    // to be checked as well as the fraction.
    call("unused latency beyond 64 bits", R"({"ok":true,"model":"m","latency_ms":1e19})", false);
    call("unused escalated as a string", R"({"ok":true,"model":"m","escalated":"no"})", false);
    call("cost as a string", R"({"ok":true,"model":"m","cost_usd":"0.1"})", false);
    call("receipt as a number", R"({"ok":true,"model":"m","receipt_id":5})", false);
    call("mode as a boolean", R"({"ok":true,"model":"m","mode":false})", false);
    call("key names exact: Model", R"({"ok":true,"Model":"m"})", false);
    // The right object inside an array is still refused; the top level must be the object itself.
    call("an array", R"([{"ok":true,"model":"m"}])", false);
    call("empty body", "", false);
    call("not JSON", "<html>busy</html>", false);

    const auto pellux = [](const char *name, const char *body, bool expected) {
        QTest::addRow("pellux: %s", name) << Answer::pellux << QByteArray(body) << expected;
    };
    pellux("the two required keys", R"({"agreement":0.5,"votes":[]})", true);
    // An agreement written as the integer 1 is accepted, and a vote's null answer reads like a
    // missing one.
    pellux("votes with and without answers",
           R"({"answer":"a","agreement":1,"votes":[{"model":"x","answer":"a"},{"model":"y","answer":null}],)"
           R"("cost_usd":0.3,"mode":"vote"})",
           true);
    pellux("no agreement", R"({"votes":[]})", false);
    pellux("agreement as a string", R"({"agreement":"0.9","votes":[]})", false);
    pellux("no votes", R"({"agreement":0.9})", false);
    pellux("votes null", R"({"agreement":0.9,"votes":null})", false);
    pellux("votes as an object", R"({"agreement":0.9,"votes":{}})", false);
    // One malformed vote refuses the whole answer; it is not skipped, which would change the
    // number of votes.
    pellux("a vote without a model", R"({"agreement":0.9,"votes":[{"answer":"a"}]})", false);
    pellux("a vote that is not an object", R"({"agreement":0.9,"votes":["x"]})", false);
    pellux("a vote's answer as a number", R"({"agreement":0.9,"votes":[{"model":"x","answer":1}]})", false);
    pellux("unused mode of the wrong type", R"({"agreement":0.9,"votes":[],"mode":3})", false);

    const auto error = [](const char *name, const char *body, bool expected) {
        QTest::addRow("error: %s", name) << Answer::error << QByteArray(body) << expected;
    };
    // The error body has no required keys, so an empty object is readable and simply names no
    // code.
    error("empty object", "{}", true);
    error("every key", R"({"ok":false,"code":"daily_cap","message":"enough"})", true);
    error("code null", R"({"code":null})", true);
    // A numeric code is not ignored like an unknown key: it makes the whole body unreadable.
    error("code as a number", R"({"code":429})", false);
    error("unused message of the wrong type", R"({"code":"timeout","message":{}})", false);
    // The code is valid, but the wrong type of ok beside it is enough to lose it.
    error("unused ok of the wrong type", R"({"ok":"no","code":"timeout"})", false);
    error("empty body", "", false);
    error("not an object", R"("daily_cap")", false);
}

void NimbrelAIWireTest::readingRules()
{
    QFETCH(Answer, kind);
    QFETCH(QByteArray, body);
    QFETCH(bool, expected);
    QCOMPARE(readable(kind, body), expected);
}

// Fields of the same type hold different values, so two of them exchanged by the reader would be
// noticed.
void NimbrelAIWireTest::callAnswerFields()
{
    const auto response = GatewayCallResponse::read(
        R"({"ok":true,"text":"t","json":{"kind":"meeting"},"model":"m-1","tier":"fast","cost_usd":0.25,)"
        R"("latency_ms":12,"escalated":true,"receipt_id":"r-9","mode":"gateway","costUsd":7})");
    QVERIFY(response);
    QVERIFY(response->ok);
    QCOMPARE(response->text, std::optional<QString>("t"));
    QCOMPARE(response->json, std::optional<NimbrelAIJSON>(
                                 NimbrelAIJSON::object({{"kind", NimbrelAIJSON::string("meeting")}})));
    QCOMPARE(response->model, QStringLiteral("m-1"));
    QCOMPARE(response->tier, std::optional<QString>("fast"));
    QCOMPARE(response->costUsd, std::optional<double>(0.25)); // "costUsd" is not the wire's name
    QCOMPARE(response->latencyMs, std::optional<qint64>(12));
    QCOMPARE(response->escalated, std::optional<bool>(true));
    QCOMPARE(response->receiptId, std::optional<QString>("r-9"));
    QCOMPARE(response->mode, std::optional<QString>("gateway"));
}

// A null in json must read as absent and not as a JSON null value; otherwise it would hide the
// text that holds the answer.
void NimbrelAIWireTest::callAnswerNullJsonReadsAsTextOnly()
{
    const auto response = GatewayCallResponse::read(R"({"ok":true,"json":null,"text":"plain","model":"m"})");
    QVERIFY(response);
    QVERIFY(!response->json);
    QCOMPARE(response->text, std::optional<QString>("plain"));
}

// The votes keep their order, and a vote without an answer stays in the list with its model and no
// answer.
void NimbrelAIWireTest::pelluxAnswerFields()
{
    const auto response = GatewayPelluxResponse::read(
        R"({"answer":"meeting","agreement":0.67,"votes":[{"model":"a","answer":"meeting"},{"model":"b"}],)"
        R"("cost_usd":0.01})");
    QVERIFY(response);
    QCOMPARE(response->answer, std::optional<QString>("meeting"));
    QCOMPARE(response->agreement, 0.67);
    QCOMPARE(response->votes.size(), 2);
    QCOMPARE(response->votes.at(0).model, QStringLiteral("a"));
    QCOMPARE(response->votes.at(0).answer, std::optional<QString>("meeting"));
    QCOMPARE(response->votes.at(1).answer, std::nullopt);
    QCOMPARE(response->costUsd, std::optional<double>(0.01));
}

// The neighbouring kinds are the point here: a 1 must not become a boolean, true must not become a
// number, and a quoted 1 stays a string.
void NimbrelAIWireTest::jsonReadingOrder_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<NimbrelAIJSON>("expected");
    QTest::addRow("the number 1 is a number 1.0") << QByteArray("1") << NimbrelAIJSON::number(1.0);
    QTest::addRow("true is a boolean") << QByteArray("true") << NimbrelAIJSON::boolean(true);
    QTest::addRow("null") << QByteArray("null") << NimbrelAIJSON::null();
    QTest::addRow("a string") << QByteArray("\"1\"") << NimbrelAIJSON::string("1");
    QTest::addRow("object of an array of a number and null")
        << QByteArray(R"({"k":[1,null]})")
        << NimbrelAIJSON::object(
               {{"k", NimbrelAIJSON::array({NimbrelAIJSON::number(1), NimbrelAIJSON::null()})}});
}

// The kind is compared first, so a value read as the wrong kind fails on its own line before the
// contents are compared.
void NimbrelAIWireTest::jsonReadingOrder()
{
    QFETCH(QByteArray, text);
    QFETCH(NimbrelAIJSON, expected);
    const NimbrelAIJSON read = wireParse(text);
    QCOMPARE(read.kind(), expected.kind());
    QVERIFY(read == expected);
    // Written back, it reads as itself.
    QVERIFY(NimbrelAIJSON::read(read.write().value()).value() == expected);
}

// Equality goes by kind and content. The order of keys does not matter, the order of array
// elements does.
void NimbrelAIWireTest::jsonEquality_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("equal");
    QTest::addRow("objects with keys in another order")
        << QByteArray(R"({"a":1,"b":[true]})") << QByteArray(R"({"b":[true],"a":1})") << true;
    QTest::addRow("1 and 1.0") << QByteArray("1") << QByteArray("1.0") << true;
    // A comparison by numeric value would call these two equal, so the kinds must be compared as
    // well.
    QTest::addRow("a boolean is no number") << QByteArray("true") << QByteArray("1") << false;
    QTest::addRow("arrays in another order") << QByteArray("[1,2]") << QByteArray("[2,1]") << false;
    // A key holding null is still a key: an object that has it differs from one that lacks it.
    QTest::addRow("an object with a key more")
        << QByteArray(R"({"a":1})") << QByteArray(R"({"a":1,"b":null})") << false;
    QTest::addRow("null is no empty string") << QByteArray("null") << QByteArray("\"\"") << false;
}

void NimbrelAIWireTest::jsonEquality()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, equal);
    QCOMPARE(wireParse(a) == wireParse(b), equal);
}

// The refusal must rise from a number inside an array inside an object up to the outermost write.
void NimbrelAIWireTest::jsonWriteRefusesNonFinite()
{
    const NimbrelAIJSON nested = NimbrelAIJSON::object(
        {{"a", NimbrelAIJSON::array({NimbrelAIJSON::number(std::numeric_limits<double>::quiet_NaN())})}});
    QVERIFY(!nested.write().has_value());
    // Very large but still finite, below a double's limit of about 1.8e308, so size alone is no
    // ground for refusal.
    QVERIFY(NimbrelAIJSON::number(1e308).write().has_value());
}

// The description names task and consumer, but reduces the user's text to a length and the key to
// a yes or no.
void NimbrelAIWireTest::requestDescriptionHidesTexts()
{
    NimbrelAIRequest request;
    request.task = QStringLiteral("classify");
    request.consumer = QStringLiteral("event-kind");
    // The exact comparison below has no place for this text, so a description that began to
    // include it would fail.
    request.system = QStringLiteral("secret instructions");
    // A family emoji is one character as people count them.
    request.user = QStringLiteral("Tea \U0001F468\u200D\U0001F469\u200D\U0001F467");
    request.userProviderKey = QStringLiteral("sk-private");
    const QString text = request.description();
    // The count is 5: four characters for "Tea " and one for the emoji. That emoji is three code
    // points of two UTF-16 units each plus two joiners, 8 units in all, so QString::size() would
    // have said 12.
    QCOMPARE(text,
             QStringLiteral(
                 "NimbrelAIRequest(task: classify, consumer: event-kind, byok: true, user: <5 chars>)"));
    // Without a key the flag must turn to false, which shows that it follows the request and is
    // not fixed text.
    request.userProviderKey.reset();
    QVERIFY(request.description().contains(QStringLiteral("byok: false")));
}

// A QCoreApplication is enough, so these tests run without a display.
QTEST_GUILESS_MAIN(NimbrelAIWireTest)
#include "tst_NimbrelAIWire.moc"
