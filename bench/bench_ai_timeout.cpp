// Prints how late the AI client's hard time-out fires (p50 and p99 of 200 limits of 50 ms) while the
// event loop is kept busy in 5 ms slices, beside a plain precise QTimer under the same load, and what one
// JSON call costs against an instant in-memory gateway, beside one bare turn of the loop (the floor every
// call pays, since its result is delivered on a later turn). Each figure is the median of five runs.

#include "kits/ai/HardTimeout.h"
#include "kits/ai/NimbrelAI.h"
#include "platform/BootTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace tessel;

namespace {

constexpr int benchLimits = 200;
constexpr qint64 benchLimitNs = 50'000'000;
constexpr qint64 benchSliceNs = 5'000'000;
constexpr int benchRuns = 5;
constexpr int benchCalls = 2000;

// Keeps the loop busy: every turn spends 5 ms spinning.
class BusyLoop
{
public:
    BusyLoop()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            const qint64 until = BootTimer::nowNs() + benchSliceNs;
            while (BootTimer::nowNs() < until) {
            }
        });
        m_timer.start(0);
    }

private:
    QTimer m_timer;
};

double percentile(QList<double> values, int p)
{
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, values.size() * p / 100));
}

double median(QList<double> values)
{
    return percentile(std::move(values), 50);
}

// Lateness in ms of each limit, raced by the hard time-out or by a plain timer.
QList<double> lateness(bool hard)
{
    BusyLoop busy;
    QList<double> late;
    for (int i = 0; i < benchLimits; ++i) {
        QEventLoop loop;
        const qint64 start = BootTimer::nowNs();
        qint64 end = 0;
        if (hard) {
            NimbrelAIOperation<int> never = [](std::function<void(NimbrelAIOutcome<int>)>) {
                return NimbrelAICancel([] {});
            };
            withHardTimeout<int>(double(benchLimitNs) / 1e9, never, [&](NimbrelAIOutcome<int>) {
                end = BootTimer::nowNs();
                loop.quit();
            });
        } else {
            QTimer::singleShot(int(benchLimitNs / 1'000'000), Qt::PreciseTimer, &loop, [&] {
                end = BootTimer::nowNs();
                loop.quit();
            });
        }
        loop.exec();
        late << double(end - start - benchLimitNs) / 1e6;
    }
    return late;
}

class InstantGateway : public NimbrelAITransport
{
public:
    NimbrelAICancel send(const NimbrelAIHttpRequest &,
                         std::function<void(NimbrelAIOutcome<NimbrelAIHttpAnswer>)> done) override
    {
        done(NimbrelAIHttpAnswer{200,
                                 R"({"ok":true,"model":"m","json":{"kind":"meeting"},"cost_usd":0.001})"});
        return [] {};
    }
};

struct BenchKind
{
    QString kind;
    static std::optional<BenchKind> fromJson(const QJsonValue &value)
    {
        if (!value.toObject().value("kind").isString()) return std::nullopt;
        return BenchKind{value.toObject().value("kind").toString()};
    }
};

// Microseconds per call, over `benchCalls` calls one after another.
double callCost(const NimbrelAI &ai)
{
    NimbrelAIRequest request;
    request.task = QStringLiteral("chat");
    request.user = QStringLiteral("Lunch with Sam");
    request.consumer = QStringLiteral("bench");
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < benchCalls; ++i) {
        QEventLoop loop;
        ai.call<BenchKind>(
            request, [] { return BenchKind{}; }, nullptr, [&](NimbrelAIResult<BenchKind>) { loop.quit(); });
        loop.exec();
    }
    return double(clock.nsecsElapsed()) / 1000.0 / benchCalls;
}

double turnCost()
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < benchCalls; ++i) {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] { loop.quit(); });
        loop.exec();
    }
    return double(clock.nsecsElapsed()) / 1000.0 / benchCalls;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("build: %s\n", TESSEL_BUILD_TYPE);

    QList<double> hardP50, hardP99, plainP50, plainP99;
    for (int run = 0; run < benchRuns; ++run) {
        const QList<double> hard = lateness(true);
        const QList<double> plain = lateness(false);
        hardP50 << percentile(hard, 50);
        hardP99 << percentile(hard, 99);
        plainP50 << percentile(plain, 50);
        plainP99 << percentile(plain, 99);
    }
    std::printf("hard time-out of 50 ms, loop busy in 5 ms slices: late p50 %.2f ms, p99 %.2f ms "
                "(%d limits, median of %d runs)\n",
                median(hardP50), median(hardP99), benchLimits, benchRuns);
    std::printf("floor, precise QTimer under the same load:       late p50 %.2f ms, p99 %.2f ms\n",
                median(plainP50), median(plainP99));

    const NimbrelAI ai(NimbrelAIConfig{QUrl("http://127.0.0.1:9"), "pk", "bench"},
                       std::make_shared<InstantGateway>());
    QList<double> calls, turns;
    for (int run = 0; run < benchRuns; ++run) {
        calls << callCost(ai);
        turns << turnCost();
    }
    const double call = median(calls);
    const double turn = median(turns);
    std::printf(
        "one JSON call against an instant gateway: %.1f us; one bare loop turn: %.1f us; ratio %.1f\n", call,
        turn, call / turn);
    return 0;
}
