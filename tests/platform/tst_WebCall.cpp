#include "platform/WebCall.h"
#include "support/FakeServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QTest>

#include <memory>

using namespace tessel;
using tessel::test::FakeReply;

namespace {
// How long a call's answer is waited for: past every budget these tests give, so a call a budget should
// have ended shows as no answer at all.
constexpr int answerWaitMs = 90000;

WebAnswer sendNow(QNetworkAccessManager &manager, const QUrl &url, WebCall::Budget budget,
                  const QByteArray &method = "GET", const QByteArray &body = QByteArray())
{
    std::optional<WebAnswer> answer;
    WebCall::send(manager, QNetworkRequest(url), method, body, budget, nullptr,
                  [&](const WebAnswer &a) { answer = a; });
    // No answer by then is itself the result the callers check (-1 below).
    (void)QTest::qWaitFor([&] { return answer.has_value(); }, answerWaitMs);
    return answer.value_or(WebAnswer{-1, false, {}});
}
} // namespace

// The web plumbing both faces share: statuses and bodies, time budgets, and no cookies kept or sent.
class tst_WebCall : public QObject
{
    Q_OBJECT
private slots:
    void statusesAndBodies_data();
    void statusesAndBodies();
    void budgets_data();
    void budgets();
    void cookiesNeitherKeptNorSent();
    void destroyedContextGetsNoAnswer();
    void endlessBodyFailsWithinTheLimit_data();
    void endlessBodyFailsWithinTheLimit();
    void bodyLimitIsExact_data();
    void bodyLimitIsExact();
    void largeBodyUnderTheLimitArrivesWhole();
};

namespace {
// The process's peak resident size so far, in bytes.
qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}
} // namespace

void tst_WebCall::endlessBodyFailsWithinTheLimit_data()
{
    QTest::addColumn<qint64>("announced");
    QTest::addRow("no length, bytes without end") << qint64(-1);
    QTest::addRow("a length far past the limit") << qint64(50) * 1024 * 1024 * 1024;
}

void tst_WebCall::endlessBodyFailsWithinTheLimit()
{
    QFETCH(qint64, announced);
    test::FakeServer server;
    server.on("GET", QStringLiteral("/endless"), FakeReply::endlessBody(announced));
    std::unique_ptr<QNetworkAccessManager> manager(WebCall::makeManager());
    const qint64 peakBefore = peakResidentBytes();
    // The feed's own budgets: only the body limit can end this transfer early, and the bytes the server
    // sent say which did.
    const WebAnswer answer =
        sendNow(*manager, QUrl(server.baseUrl() + QStringLiteral("/endless")), {20000, 40000});
    QCOMPARE(answer.http, false);
    QCOMPARE(answer.status, 0);
    QVERIFY(answer.body.isEmpty());
    // The client stopped reading at the limit; the server never got much further ahead.
    QVERIFY2(server.streamedBytes() <= BoundedBody::defaultLimit + 8 * 1024 * 1024,
             qPrintable(QString::number(server.streamedBytes())));
    const qint64 grown = peakResidentBytes() - peakBefore;
    QVERIFY2(grown < 96 * 1024 * 1024, qPrintable(QString::number(grown)));
}

void tst_WebCall::largeBodyUnderTheLimitArrivesWhole()
{
    // Far more than the network stack may read ahead: the reader drains it as it comes.
    QByteArray body(6 * 1024 * 1024, 'b');
    body[123456] = 'x';
    test::FakeServer server;
    server.on("GET", QStringLiteral("/large"), FakeReply::text(body));
    std::unique_ptr<QNetworkAccessManager> manager(WebCall::makeManager());
    const WebAnswer answer =
        sendNow(*manager, QUrl(server.baseUrl() + QStringLiteral("/large")), {5000, 20000});
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.body.size(), body.size());
    QVERIFY(answer.body == body);
}

void tst_WebCall::bodyLimitIsExact_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("answered");
    QTest::addRow("a body as long as the limit is answered") << qint64(1000) << true;
    QTest::addRow("one byte more fails like a dropped transfer") << qint64(999) << false;
}

void tst_WebCall::bodyLimitIsExact()
{
    QFETCH(qint64, limit);
    QFETCH(bool, answered);
    test::FakeServer server;
    server.on("GET", QStringLiteral("/thousand"), FakeReply::text(QByteArray(1000, 'a')));
    std::unique_ptr<QNetworkAccessManager> manager(WebCall::makeManager());
    WebCall::Budget budget{5000, 10000};
    budget.bodyBytes = limit;
    const WebAnswer answer = sendNow(*manager, QUrl(server.baseUrl() + QStringLiteral("/thousand")), budget);
    QCOMPARE(answer.http, answered);
    QCOMPARE(answer.status, answered ? 200 : 0);
    QCOMPARE(answer.body, answered ? QByteArray(1000, 'a') : QByteArray());
}

void tst_WebCall::statusesAndBodies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addRow("200") << 200 << QByteArray(R"({"a":1})");
    QTest::addRow("401 keeps its body") << 401 << QByteArray(R"({"reason":"no"})");
    QTest::addRow("503 empty") << 503 << QByteArray();
}

void tst_WebCall::statusesAndBodies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    test::FakeServer server;
    server.on("POST", QStringLiteral("/x"), FakeReply::json(body, status));
    std::unique_ptr<QNetworkAccessManager> manager(WebCall::makeManager());
    const WebAnswer answer =
        sendNow(*manager, QUrl(server.baseUrl() + QStringLiteral("/x")), {}, "POST", "{}");
    QVERIFY(answer.http);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.body, body);
    QCOMPARE(server.requests().first().body, QByteArray("{}"));
}

void tst_WebCall::budgets_data()
{
    QTest::addColumn<int>("delayMs"); // -1: never answers
    QTest::addColumn<int>("noDataMs");
    QTest::addColumn<int>("wholeMs");
    QTest::addColumn<bool>("answered");
    QTest::addRow("never answers, whole budget") << -1 << 0 << 300 << false;
    QTest::addRow("never answers, no-data budget") << -1 << 300 << 0 << false;
    // The server's answer is due after the budget on the same loop: the budget's end always comes first.
    QTest::addRow("late past the whole budget") << 1500 << 0 << 300 << false;
    // Budgets no answer on this machine comes near, however loaded.
    QTest::addRow("in time") << 100 << 60000 << 60000 << true;
}

void tst_WebCall::budgets()
{
    QFETCH(int, delayMs);
    QFETCH(int, noDataMs);
    QFETCH(int, wholeMs);
    QFETCH(bool, answered);
    test::FakeServer server;
    FakeReply reply = delayMs < 0 ? FakeReply::noAnswer() : FakeReply::json("{}");
    if (delayMs > 0) reply.delayMs = delayMs;
    server.on("GET", QStringLiteral("/slow"), reply);
    std::unique_ptr<QNetworkAccessManager> manager(WebCall::makeManager());
    QElapsedTimer timer;
    timer.start();
    const WebAnswer answer =
        sendNow(*manager, QUrl(server.baseUrl() + QStringLiteral("/slow")), {noDataMs, wholeMs});
    QCOMPARE(answer.http, answered);
    QCOMPARE(answer.status, answered ? 200 : 0);
    if (answered) return;
    // Ended by its budget, not before (a coarse timer may fire a twentieth early).
    const int budget = noDataMs > 0 && (wholeMs == 0 || noDataMs < wholeMs) ? noDataMs : wholeMs;
    QVERIFY2(timer.elapsed() >= budget * 9 / 10, qPrintable(QString::number(timer.elapsed())));
}

void tst_WebCall::cookiesNeitherKeptNorSent()
{
    test::FakeServer server;
    FakeReply setter = FakeReply::json("{}");
    setter.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("session=abc; Path=/")));
    server.on("GET", QStringLiteral("/a"), setter);
    server.on("GET", QStringLiteral("/b"), FakeReply::json("{}"));
    std::unique_ptr<QNetworkAccessManager> manager(WebCall::makeManager());
    QCOMPARE(sendNow(*manager, QUrl(server.baseUrl() + QStringLiteral("/a")), {}).status, 200);
    QCOMPARE(sendNow(*manager, QUrl(server.baseUrl() + QStringLiteral("/b")), {}).status, 200);
    QVERIFY(!server.requestsTo(QStringLiteral("/b")).first().headers.contains("cookie"));
    QVERIFY(manager->cookieJar()->cookiesForUrl(QUrl(server.baseUrl())).isEmpty());
}

void tst_WebCall::destroyedContextGetsNoAnswer()
{
    test::FakeServer server;
    server.on("GET", QStringLiteral("/x"), FakeReply::noAnswer());
    std::unique_ptr<QNetworkAccessManager> manager(WebCall::makeManager());
    auto context = std::make_unique<QObject>();
    bool called = false;
    WebCall::send(*manager, QNetworkRequest(QUrl(server.baseUrl() + QStringLiteral("/x"))), "GET",
                  QByteArray(), {}, context.get(), [&](const WebAnswer &) { called = true; });
    QVERIFY(server.waitForRequests(1));
    context.reset(); // aborts the transfer; its end reaches nobody
    QTest::qWait(200);
    QVERIFY(!called);
}

QTEST_GUILESS_MAIN(tst_WebCall)
#include "tst_WebCall.moc"
