// The race that bounds every AI attempt, its boot-time timer, and the transport over QtNetwork against a
// fake gateway on 127.0.0.1.

#include "kits/ai/HardTimeout.h"
#include "kits/ai/URLSessionTransport.h"
#include "platform/BootTimer.h"
#include "platform/WebCall.h"
#include "support/FakeServer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <ctime>
#include <limits>
#include <memory>

using namespace tessel;
using namespace tessel::test;

namespace {

// An operation that yields `value` (or fails with `error`) after `delayMs` on the loop, and counts how
// it was cancelled. A rude one keeps going after a cancel and delivers anyway.
struct ScriptedOperation
{
    // Time on the event loop before the result comes; not used when `sync` is set.
    int delayMs = 0;
    // Delivers from inside the start call, before the caller has even received the cancel
    // function.
    bool sync = false;
    // When unset, the operation yields 7.
    std::optional<NimbrelAIError> error;
    bool rude = false;
    int starts = 0;
    int cancels = 0;
    // Rises only for a rude operation, because a polite one loses its timer at the cancel and has
    // nothing left to fire.
    int deliveredAfterCancel = 0;

    NimbrelAIOperation<int> operation()
    {
        // The returned function and its cancel both hold `this`, so the ScriptedOperation must
        // outlive the race and any late delivery.
        return [this](std::function<void(NimbrelAIOutcome<int>)> done) -> NimbrelAICancel {
            ++starts;
            const auto outcome = error ? NimbrelAIOutcome<int>(*error) : NimbrelAIOutcome<int>(7);
            if (sync) {
                done(outcome);
                // The result is already out, so there is nothing to stop, and calling this does
                // not count in `cancels`.
                return [] {};
            }
            auto cancelled = std::make_shared<bool>(false);
            auto *timer = new QTimer;
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, timer, [this, timer, cancelled, done, outcome] {
                // The timer is still emitting its signal here, so its deletion is put off to the
                // event loop.
                timer->deleteLater();
                if (*cancelled) ++deliveredAfterCancel;
                done(outcome);
            });
            timer->start(delayMs);
            return [this, cancelled, timer] {
                *cancelled = true;
                // There is no guard against a second call, so a count of 1 also shows that the
                // race cancels its operation just once.
                ++cancels;
                // The timer is freed at once through a raw pointer, so a polite operation may be
                // cancelled only once and only before its timer has fired.
                if (!rude) delete timer;
            };
        };
    }
};

// Keeps the last outcome and counts every delivery, so a test can tell one ending from two. The
// sink holds `this`, so it must not be called after this object is gone.
struct RaceEnd
{
    int calls = 0;
    std::optional<NimbrelAIOutcome<int>> outcome;
    std::function<void(NimbrelAIOutcome<int>)> sink()
    {
        return [this](NimbrelAIOutcome<int> o) {
            ++calls;
            outcome = o;
        };
    }
};

// Folds seconds and nanoseconds into one number: 2 s and 5 ns become 2'000'000'005. The seconds
// are widened to 64 bits before the multiplication so that it cannot overflow a narrower type.
qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in `_data` supplies the rows for the
// slot it is named after. Each test builds its own operations, servers and sessions, so no counts
// carry over.
class HardTimeoutTest : public QObject
{
    Q_OBJECT

private slots:
    void limitOfNothingFiresAtTheNextTurn_data();
    void limitOfNothingFiresAtTheNextTurn();
    void operationThatFailsFirstEndsWithItsError();
    void operationThatWinsStopsTheTimer();
    void slowOperationIsCancelledAndItsLateResultDropped();
    void cancellingTheRaceCancelsTheOperation();
    void limitsInNanoseconds_data();
    void limitsInNanoseconds();
    void bootTimerCountsOnTheBootClock();
    void cancelledReplyIsAbortedAndGone();
    void transportHandsBackEveryHttpAnswer_data();
    void transportHandsBackEveryHttpAnswer();
    void transportDroppedConnection();
    void transportTransferTimeout();
};

// All three limits mean that no time is left. NaN needs its own row because every ordered
// comparison with it is false, so a plain `seconds <= 0` check would let it through.
void HardTimeoutTest::limitOfNothingFiresAtTheNextTurn_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addRow("zero") << 0.0;
    QTest::addRow("negative") << -1.5;
    QTest::addRow("not a number") << std::nan("");
}

void HardTimeoutTest::limitOfNothingFiresAtTheNextTurn()
{
    QFETCH(double, seconds);
    ScriptedOperation op;
    // Long enough that a limit of nothing must win, short enough that the wait below goes past it.
    op.delayMs = 50;
    RaceEnd end;
    withHardTimeout<int>(seconds, op.operation(), end.sink());
    QCOMPARE(end.calls, 0); // not from inside the call
    QTRY_COMPARE_WITH_TIMEOUT(end.calls, 1, 1000);
    QVERIFY(!end.outcome->ok());
    QCOMPARE(end.outcome->error(), NimbrelAIError::hardTimeout());
    QCOMPARE(op.cancels, 1);
    // Waits beyond the operation's 50 ms, when a result that had not been stopped would show up as
    // a second call.
    QTest::qWait(100);
    QCOMPARE(end.calls, 1);

    // An operation that answers at once still wins.
    ScriptedOperation instant;
    // This operation delivers while it is being started, so it settles the race before the loop
    // can run the timer, even with no time allowed.
    instant.sync = true;
    RaceEnd won;
    withHardTimeout<int>(seconds, instant.operation(), won.sink());
    QTRY_COMPARE(won.calls, 1);
    QVERIFY(won.outcome->ok());
    QTest::qWait(20);
    QCOMPARE(won.calls, 1);
}

// The failure comes after 10 ms, far inside the 5 s limit. The race must pass the error on as it
// is, not turn it into a time-out, and must not cancel an operation that has already ended.
void HardTimeoutTest::operationThatFailsFirstEndsWithItsError()
{
    ScriptedOperation op;
    op.delayMs = 10;
    op.error = NimbrelAIError::other("RemoteHostClosedError");
    RaceEnd end;
    withHardTimeout<int>(5, op.operation(), end.sink());
    QTRY_COMPARE(end.calls, 1);
    QCOMPARE(end.outcome->error(), NimbrelAIError::other("RemoteHostClosedError"));
    QCOMPARE(op.cancels, 0);
}

void HardTimeoutTest::operationThatWinsStopsTheTimer()
{
    ScriptedOperation op;
    op.delayMs = 10;
    RaceEnd end;
    withHardTimeout<int>(0.1, op.operation(), end.sink());
    QTRY_COMPARE(end.calls, 1);
    QCOMPARE(end.outcome->value(), 7);
    QTest::qWait(250); // past the limit: the timer is gone
    QCOMPARE(end.calls, 1);
    QCOMPARE(op.cancels, 0);
}

// The limit ends the race at 50 ms, but the rude operation still delivers at 300 ms. The order of
// the checks matters: only once `deliveredAfterCancel` has reached 1 does a call count that is
// still 1 prove that the late result was dropped.
void HardTimeoutTest::slowOperationIsCancelledAndItsLateResultDropped()
{
    ScriptedOperation op;
    op.delayMs = 300;
    op.rude = true;
    RaceEnd end;
    withHardTimeout<int>(0.05, op.operation(), end.sink());
    QTRY_COMPARE(end.calls, 1);
    QCOMPARE(end.outcome->error(), NimbrelAIError::hardTimeout());
    QCOMPARE(op.cancels, 1);
    QTRY_COMPARE(op.deliveredAfterCancel, 1);
    QCOMPARE(end.calls, 1);
}

// Cancelling is silent: the sink hears neither a result nor an error. The 200 ms wait outlasts
// both the 50 ms limit and the 100 ms operation, so either of them would have been seen.
void HardTimeoutTest::cancellingTheRaceCancelsTheOperation()
{
    ScriptedOperation op;
    op.delayMs = 100;
    RaceEnd end;
    const NimbrelAICancel cancel = withHardTimeout<int>(0.05, op.operation(), end.sink());
    cancel();
    QCOMPARE(op.cancels, 1);
    cancel(); // twice is harmless
    QCOMPARE(op.cancels, 1);
    QTest::qWait(200);
    QCOMPARE(end.calls, 0);
}

// Half a second is 0.5 * 1'000'000'000 = 500'000'000 ns. Converting a double that does not fit
// into an integer is undefined in C++, so infinity and 1e300 must be clamped rather than cast.
void HardTimeoutTest::limitsInNanoseconds_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<qint64>("ns");
    QTest::addRow("half a second") << 0.5 << qint64(500'000'000);
    QTest::addRow("infinite is clamped")
        << std::numeric_limits<double>::infinity() << std::numeric_limits<qint64>::max();
    QTest::addRow("overflowing is clamped") << 1e300 << std::numeric_limits<qint64>::max();
    QTest::addRow("negative is none") << -0.1 << qint64(0);
}

void HardTimeoutTest::limitsInNanoseconds()
{
    QFETCH(double, seconds);
    QFETCH(qint64, ns);
    QCOMPARE(HardTimeout::limitNs(seconds), ns);
}

void HardTimeoutTest::bootTimerCountsOnTheBootClock()
{
    // The boot clock runs at least as far as the monotonic one (it adds the time spent asleep).
    const qint64 boot = BootTimer::nowNs();
    const qint64 mono = monotonicNs();
    // The monotonic clock is read second and may already be slightly ahead, so 1 ms of slack
    // covers the gap between the two readings.
    QVERIFY(boot >= mono - 1'000'000);

    BootTimer timer;
    int fired = 0;
    connect(&timer, &BootTimer::fired, this, [&] { ++fired; });
    // Read before the timer is armed, so the time measured below includes the whole 60 ms, and on
    // the same clock that the timer counts on.
    const qint64 start = BootTimer::nowNs();
    timer.start(60'000'000);
    QVERIFY(timer.isActive());
    QTRY_COMPARE(fired, 1);
    QVERIFY(BootTimer::nowNs() - start >= 60'000'000);
    QVERIFY(!timer.isActive());

    // Stopped before its time, it never fires; armed again, the new limit holds.
    timer.start(30'000'000);
    timer.stop();
    // Goes well past the 30 ms that were armed, so a timer that had not really stopped would have
    // fired.
    QTest::qWait(80);
    QCOMPARE(fired, 1);
    timer.start(0);
    // Even a limit of zero waits for the event loop and does not fire from inside `start`.
    QCOMPARE(fired, 1);
    QTRY_COMPARE(fired, 2);
}

// Follows a hard time-out down to the network: the reply must be stopped before the caller hears
// of the time-out, be deleted soon after, and never report back through the transport.
void HardTimeoutTest::cancelledReplyIsAbortedAndGone()
{
    FakeServer server;
    server.on("POST", "/v1/call", FakeReply::noAnswer());
    // Declared between the server and the transport, so destruction runs in the safe order: the
    // transport, which holds the raw pointer, goes before the session.
    std::unique_ptr<QNetworkAccessManager> session(WebCall::makeManager());
    URLSessionTransport transport(session.get());
    NimbrelAIHttpRequest request;
    request.url = QUrl(server.baseUrl() + "/v1/call");
    request.body = "{}";
    // Far longer than the 0.2 s race, so the transport's own time-out cannot be what ends this
    // request.
    request.timeoutSeconds = 30;
    RaceEnd end;
    int transportCalls = 0;
    NimbrelAIOperation<NimbrelAIHttpAnswer> send =
        [&](std::function<void(NimbrelAIOutcome<NimbrelAIHttpAnswer>)> done) {
            return transport.send(request, [&transportCalls, done](NimbrelAIOutcome<NimbrelAIHttpAnswer> o) {
                // Counts what the transport itself delivers, before the race can drop it; it must
                // still be 0 at the end.
                ++transportCalls;
                done(o);
            });
        };
    std::optional<NimbrelAIOutcome<NimbrelAIHttpAnswer>> got;
    withHardTimeout<NimbrelAIHttpAnswer>(0.2, send, [&](NimbrelAIOutcome<NimbrelAIHttpAnswer> o) {
        // By now the loser has stopped: its reply is no longer running.
        const auto replies = session->findChildren<QNetworkReply *>();
        for (QNetworkReply *reply : replies)
            QVERIFY(!reply->isRunning());
        // A failed QVERIFY above returns from this lambda only, so `got` then stays empty and the
        // wait for it fails too.
        got = o;
    });
    QVERIFY(server.waitForRequests(1));
    QTRY_VERIFY(got.has_value());
    QCOMPARE(got->error(), NimbrelAIError::hardTimeout());
    // Polled because a reply may be deleted on a later turn of the loop than the one that aborted
    // it.
    QTRY_COMPARE(session->findChildren<QNetworkReply *>().size(), 0);
    QTest::qWait(100);
    QCOMPARE(transportCalls, 0);
}

// QNetworkReply reports statuses such as 404 and 500 as errors, yet the transport must hand them
// back as answers with status and body, so that its caller can read an error body. An empty 204
// counts as an answer as well.
void HardTimeoutTest::transportHandsBackEveryHttpAnswer_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addRow("200") << 200 << QByteArray(R"({"ok":true})");
    QTest::addRow("500 is an ordinary answer") << 500 << QByteArray(R"({"code":"provider_unavailable"})");
    QTest::addRow("404 with a text") << 404 << QByteArray("gone");
    QTest::addRow("204 empty") << 204 << QByteArray();
}

void HardTimeoutTest::transportHandsBackEveryHttpAnswer()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    FakeServer server;
    server.on("POST", "/v1/call", FakeReply::json(body, status));
    std::unique_ptr<QNetworkAccessManager> session(WebCall::makeManager());
    URLSessionTransport transport(session.get());
    NimbrelAIHttpRequest request;
    request.url = QUrl(server.baseUrl() + "/v1/call");
    request.headers = {{"X-End-User", "u-1"}};
    request.body = R"({"task":"tag"})";
    std::optional<NimbrelAIOutcome<NimbrelAIHttpAnswer>> got;
    transport.send(request, [&](NimbrelAIOutcome<NimbrelAIHttpAnswer> o) { got = o; });
    QTRY_VERIFY(got.has_value());
    QVERIFY(got->ok());
    QCOMPARE(got->value().status, status);
    QCOMPARE(got->value().body, body);
    QCOMPARE(server.requests().first().body, request.body);
    QCOMPARE(server.requests().first().headers.value("x-end-user"), QByteArray("u-1"));
}

// With the connection closed there is no status to hand back, so this is an error and not an
// answer. Its text is the name of Qt's network error value.
void HardTimeoutTest::transportDroppedConnection()
{
    FakeServer server;
    server.on("POST", "/v1/call", FakeReply::dropConnection());
    std::unique_ptr<QNetworkAccessManager> session(WebCall::makeManager());
    URLSessionTransport transport(session.get());
    NimbrelAIHttpRequest request;
    request.url = QUrl(server.baseUrl() + "/v1/call");
    std::optional<NimbrelAIOutcome<NimbrelAIHttpAnswer>> got;
    transport.send(request, [&](NimbrelAIOutcome<NimbrelAIHttpAnswer> o) { got = o; });
    QTRY_VERIFY(got.has_value());
    QCOMPARE(got->error(), NimbrelAIError::other("RemoteHostClosedError"));
}

// No race is involved here: the request's own 0.3 s limit ends it. That gives `timedOut`, a
// different error from the `hardTimeout` that a race reports.
void HardTimeoutTest::transportTransferTimeout()
{
    FakeServer server;
    server.on("POST", "/v1/call", FakeReply::noAnswer());
    std::unique_ptr<QNetworkAccessManager> session(WebCall::makeManager());
    URLSessionTransport transport(session.get());
    NimbrelAIHttpRequest request;
    request.url = QUrl(server.baseUrl() + "/v1/call");
    request.timeoutSeconds = 0.3;
    std::optional<NimbrelAIOutcome<NimbrelAIHttpAnswer>> got;
    transport.send(request, [&](NimbrelAIOutcome<NimbrelAIHttpAnswer> o) { got = o; });
    // A wider wait than the macro's default of five seconds, so that a slow machine does not fail
    // the test.
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
    QCOMPARE(got->error(), NimbrelAIError::timedOut());
}

// Timers and sockets need an event loop, which a QCoreApplication provides without a display. The
// moc output is included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(HardTimeoutTest)
#include "tst_HardTimeout.moc"
