// Prints what the failure hooks cost their callers and what a burst costs the service:
//   Feedback::failed latency (p50, p99 over 10,000 calls; the median of 5 runs), against a floor
//   measured in the same run: handing an empty piece of work to another thread's event loop, the
//   least any hook that never waits must do;
//   the uploads a burst of 1,000 failures inside one debounce makes (one is right), and how long the
//   records' worker takes to take the burst in.

#include "kits/feedback/FailureRecords.h"
#include "kits/feedback/Feedback.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessel;
using namespace std::chrono_literals;

namespace {
constexpr int benchCalls = 10000;
constexpr int benchRuns = 5;
constexpr int benchBurst = 1000;

double benchPercentile(std::vector<qint64> samples, double p)
{
    std::sort(samples.begin(), samples.end());
    const size_t index = std::min(samples.size() - 1, size_t(p * double(samples.size())));
    return double(samples[index]) / 1000.0; // microseconds
}

// Runs the event loop until `done` or `ms` have passed.
template <typename Done> void benchSpin(Done done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

double benchMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs `call` benchCalls times; answers p50 and p99 in microseconds.
template <typename Call> std::pair<double, double> benchMeasure(Call call)
{
    std::vector<qint64> samples;
    samples.reserve(benchCalls);
    QElapsedTimer timer;
    for (int i = 0; i < benchCalls; ++i) {
        timer.start();
        call(i);
        samples.push_back(timer.nsecsElapsed());
    }
    return {benchPercentile(samples, 0.5), benchPercentile(samples, 0.99)};
}

// An account service that answers every request with 200 and counts them.
class BenchHub : public QTcpServer
{
public:
    int requests = 0;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            qsizetype length = 0;
            for (const QByteArray &line : buffer->left(end).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (buffer->size() < end + 4 + length) return;
            buffer->remove(0, end + 4 + length);
            ++requests;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
    BenchHub hub;
    if (!hub.listen(QHostAddress::LocalHost)) return 1;
    qputenv("TESSEL_HUB_URL", QByteArray("http://127.0.0.1:") + QByteArray::number(hub.serverPort()));
    // The bundle goes nowhere: a closed port answers at once.
    qputenv("TESSEL_FEEDBACK_URL", "http://127.0.0.1:1");
    Feedback::configure([](FeedbackConfiguration &configuration) {
        configuration.appKey = QStringLiteral("tesselcalendar");
        configuration.accountToken = [](FeedbackConfiguration::TextCompletion done) {
            done(QStringLiteral("bench-token"));
        };
    });
    FailureRecords::setStoreURL(
        QUrl::fromLocalFile(dir.path() + QStringLiteral("/FeedbackHub/records.json")));
    FailureRecords::setDebounce(1h);
    FailureRecords::resetForTests();

    // The floor: an empty hand-off to a worker thread's loop.
    QThread floorThread;
    QObject floorContext;
    floorContext.moveToThread(&floorThread);
    floorThread.start();

    std::vector<QString> reasons;
    for (int i = 0; i < 64; ++i)
        reasons.push_back(QStringLiteral("code_%1").arg(i));
    std::vector<double> hookP50, hookP99, floorP50, floorP99;
    for (int run = 0; run < benchRuns; ++run) {
        const auto floor = benchMeasure([&floorContext](int) {
            QMetaObject::invokeMethod(
                &floorContext, [] {}, Qt::QueuedConnection);
        });
        floorP50.push_back(floor.first);
        floorP99.push_back(floor.second);
        const auto hook = benchMeasure([&reasons](int i) {
            Feedback::failed(QStringLiteral("sync"), reasons[size_t(i) % reasons.size()], std::nullopt);
        });
        hookP50.push_back(hook.first);
        hookP99.push_back(hook.second);
        (void)FailureRecords::snapshot(); // let the worker catch up between runs
    }
    floorThread.quit();
    floorThread.wait();
    const double p50 = benchMedian(hookP50), p99 = benchMedian(hookP99);
    const double f50 = benchMedian(floorP50), f99 = benchMedian(floorP99);
    std::printf("build type: %s\n", TESSEL_BUILD_TYPE);
    std::printf("Feedback::failed caller cost: p50 %.2f us, p99 %.2f us (%d calls, median of %d runs)\n", p50,
                p99, benchCalls, benchRuns);
    std::printf("floor (empty hand-off to a thread): p50 %.2f us, p99 %.2f us; ratio p50 %.1fx, p99 %.1fx\n",
                f50, f99, p50 / f50, p99 / f99);

    // A burst inside one debounce: one upload carries it.
    FailureRecords::resetForTests();
    QFile::remove(dir.path() + QStringLiteral("/FeedbackHub/records.json"));
    FailureRecords::setDebounce(500ms);
    QElapsedTimer drain;
    drain.start();
    for (int i = 0; i < benchBurst; ++i)
        Feedback::failed(QStringLiteral("sync"), QStringLiteral("code_%1").arg(i % 64), std::nullopt);
    const FailureRecords::State held = FailureRecords::snapshot();
    const double drainMs = double(drain.nsecsElapsed()) / 1e6;
    benchSpin([&hub] { return hub.requests > 0; }, 10000);
    // A second upload, if one were coming, would have come by now.
    benchSpin([] { return false; }, 1500);
    std::printf("burst of %d failures: %d upload(s), %d kinds pending before it; the worker took them in "
                "%.1f ms\n",
                benchBurst, hub.requests, int(held.pending.size()), drainMs);
    return hub.requests == 1 ? 0 : 1;
}
