// Prints the costs of the diagnostics kits' hot paths:
//   Stats::record latency (p50, p99 over 10,000 calls), a full summary flush (38 ids x 400 days),
//   DiagLog::add on 2000-character lines, and building a bundle around 400 such lines.

#include "kits/diagnostics/DiagBundle.h"
#include "kits/diagnostics/DiagLog.h"
#include "kits/diagnostics/Stats.h"
#include "menubar/shell/DiagConfig.h"
#include "menubar/shell/StatsConfig.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessel;

namespace {
double percentile(std::vector<qint64> samples, double p)
{
    std::sort(samples.begin(), samples.end());
    const size_t index = std::min(samples.size() - 1, size_t(p * double(samples.size())));
    return double(samples[index]) / 1000.0; // microseconds
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
    menubar::DiagConfig::install();
    menubar::StatsConfig::install();
    Stats::setUnderSelftest(false);
    Stats::setFlushInterval(3600);
    Stats::_resetForTests(dir.path() + QStringLiteral("/stats"));
    // The system log is not what is measured here.
    SystemLog::setCaptureForTests([](const QString &, const QString &, const QString &) {});

    // Stats::record: the caller's cost only (the work itself runs on the kit's queue).
    std::vector<qint64> samples;
    samples.reserve(10000);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QElapsedTimer timer;
    for (int i = 0; i < 10000; ++i) {
        timer.start();
        Stats::record(QStringLiteral("panel.open"), now);
        samples.push_back(timer.nsecsElapsed());
    }
    Stats::flushNow();
    std::printf("Stats::record latency: p50 %.2f us, p99 %.2f us (10000 calls)\n", percentile(samples, 0.5),
                percentile(samples, 0.99));

    // A full summary: every known id used on each of 400 days.
    Stats::_resetForTests(dir.path() + QStringLiteral("/full"));
    const QStringList ids = menubar::StatsConfig::knownInOrder();
    for (int day = 0; day < 400; ++day)
        for (const QString &id : ids)
            Stats::_recordForTests(id, now.addDays(-day));
    timer.start();
    Stats::_flushForTests(now);
    std::printf("Full summary flush (%lld ids x 400 days): %.2f ms\n", static_cast<long long>(ids.size()),
                double(timer.nsecsElapsed()) / 1e6);

    // DiagLog::add on 2000-character lines with a few things to redact.
    QString line = QStringLiteral("sign-in: token=abcdef123456 user ada@example.com path /home/ada/x ");
    while (line.size() < 2000)
        line += QStringLiteral("lorem ipsum dolor sit amet ");
    line.truncate(2000);
    DiagLog::shared().clearForTests();
    samples.clear();
    for (int i = 0; i < 2000; ++i) {
        timer.start();
        DiagLog::shared().add(line);
        samples.push_back(timer.nsecsElapsed());
    }
    std::printf("DiagLog::add (2000-character line): p50 %.2f us, p99 %.2f us (2000 calls)\n",
                percentile(samples, 0.5), percentile(samples, 0.99));

    // A bundle around 400 such lines (the log holds its newest 400).
    DiagBundle::Inputs inputs = DiagBundle::current(QStringLiteral("manual"));
    timer.start();
    const QByteArray bundle = DiagBundle::json(inputs);
    std::printf("Bundle of %lld log lines: %.2f ms, %lld bytes\n", static_cast<long long>(inputs.log.size()),
                double(timer.nsecsElapsed()) / 1e6, static_cast<long long>(bundle.size()));
    return 0;
}
