// Launch to the week grid with its events, against the same window painted empty: the program is
// started fresh by exec each run with the stall watch on, and its first paints are read from the
// watch's file (CLOCK_MONOTONIC, as this bench reads it when it starts the program):
//   exec -> grid painted empty: the grid's hour rows first drawn, in a home whose eight calendars hold
//           no event (the floor);
//   exec -> grid painted with its events: the first event block drawn, over the 10,000-event tree of
//           the store benches;
// and, after the events were drawn, the longest turn of the program's main loop in the next 5 seconds
// (the watch's own time of a turn: no freeze after). Runs alternate, 5 of each; medians and the ratio.
// Needs a desktop session; without DISPLAY it runs itself under tests/support/x-session.
#include "BenchRun.h"
#include "BenchVdir.h"
#include "platform/StallWatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
constexpr int launchGridRuns = 5;
constexpr int launchGridTimeoutMs = 60000;
constexpr int launchGridAfterMs = 5000;
constexpr int launchGridPollMs = 10;

// The time of the watch's first line of `kind` whose rest is `what`; a negative number when none.
double launchGridLine(const QString &path, const QByteArray &kind, const QByteArray &what)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() >= 3 && parts.at(1) == kind && parts.at(2) == what) return parts.at(0).toDouble();
    }
    return -1;
}

// The longest turn the watch noted after `since`.
double launchGridLongestTurn(const QString &path, double since)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    double longest = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() >= 3 && parts.at(1) == "turn" && parts.at(0).toDouble() > since)
            longest = std::max(longest, parts.at(2).toDouble());
    }
    return longest;
}

struct LaunchGridRun
{
    double paintedMs = -1;   // exec -> the awaited first paint
    double longestAfter = 0; // the longest turn in the seconds after it
};

// One launch in `home`, waiting for the first paint of `widgetClass`.
LaunchGridRun launchGridOnce(const QString &home, const QByteArray &widgetClass, int run)
{
    LaunchGridRun result;
    const QString log = home + QStringLiteral("/stalls-%1.log").arg(run);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(name), home + QLatin1Char('/') + QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("TESSEL_STALL_LOG"), log);
    env.insert(QStringLiteral("TESSEL_STALL_MS"), QStringLiteral("20"));
    env.insert(QStringLiteral("RK_UPDATE_OFF"), QStringLiteral("1"));
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.setStandardOutputFile(QProcess::nullDevice());
    const double exec = tessel::StallWatch::monotonicMs();
    app.start(QStringLiteral(TESSEL_APP_BINARY), {});
    if (!app.waitForStarted(20000)) return result;
    // The watch's file is read every 10 ms (the loop would otherwise sleep until the time is up).
    QTimer poll;
    poll.start(launchGridPollMs);
    double painted = -1;
    benchrun::runUntil(launchGridTimeoutMs, [&] {
        painted = launchGridLine(log, "painted", widgetClass);
        return painted > 0 || app.state() != QProcess::Running;
    });
    poll.stop();
    if (painted > 0) {
        result.paintedMs = painted - exec;
        benchrun::runUntil(launchGridAfterMs);
        result.longestAfter = launchGridLongestTurn(log, painted);
    }
    app.terminate();
    if (!app.waitForFinished(10000)) {
        app.kill();
        app.waitForFinished(5000);
    }
    return result;
}

QString launchGridLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '));
}

// A home with the walkthrough seen, its calendars under XDG_DATA_HOME; `events` writes the tree's events.
void launchGridHome(const QString &home, bool events)
{
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/XDG_DATA_HOME")).toUtf8());
    benchvdir::Tree tree;
    tree.root = home + QStringLiteral("/XDG_DATA_HOME/tessel-calendar/calendars");
    if (events) {
        tree.write();
    } else {
        for (int c = 0; c < benchvdir::calendarCount; ++c)
            QDir().mkpath(
                QStringLiteral("%1/account%2@bench.example/cal%3").arg(tree.root).arg(c % 2).arg(c));
    }
    const QString config = home + QStringLiteral("/XDG_CONFIG_HOME/tessel-calendar");
    QDir().mkpath(config);
    QFile defaults(config + QStringLiteral("/defaults.json"));
    if (defaults.open(QIODevice::WriteOnly)) defaults.write(R"({"tour.done.0.9.12": true})");
}
} // namespace

int main(int argc, char **argv)
{
    benchrun::enterSession(argc, argv, TESSEL_X_SESSION);
    QCoreApplication app(argc, argv);
    QTemporaryDir full;
    QTemporaryDir empty;
    launchGridHome(full.path(), true);
    launchGridHome(empty.path(), false);

    const QString loadBefore = launchGridLoad();
    std::vector<double> emptyMs;
    std::vector<double> fullMs;
    std::vector<double> afterMs;
    for (int run = 0; run < launchGridRuns; ++run) {
        const LaunchGridRun bare = launchGridOnce(empty.path(), "tessel::calendar::HourLines", run);
        const LaunchGridRun events = launchGridOnce(full.path(), "tessel::calendar::EventBlock", run);
        if (bare.paintedMs < 0 || events.paintedMs < 0) {
            std::fprintf(stderr, "bench_launch_grid: run %d: the grid was not painted within %d s\n", run,
                         launchGridTimeoutMs / 1000);
            return 1;
        }
        emptyMs.push_back(bare.paintedMs);
        fullMs.push_back(events.paintedMs);
        afterMs.push_back(events.longestAfter);
    }
    const double floor = benchrun::median(emptyMs);
    const double ours = benchrun::median(fullMs);
    std::printf("build: %s; median of %d launches each; load %s -> %s\n", TESSEL_BUILD_TYPE, launchGridRuns,
                qPrintable(loadBefore), qPrintable(launchGridLoad()));
    std::printf("exec -> grid painted empty (floor)        %8.1f ms\n", floor);
    std::printf("exec -> grid painted with 10,000 events   %8.1f ms   %.2fx the floor\n", ours,
                floor > 0 ? ours / floor : 0.0);
    std::printf("longest main-loop turn in the %d s after   %8.1f ms (median; worst %.1f ms)\n",
                launchGridAfterMs / 1000, benchrun::median(afterMs),
                *std::max_element(afterMs.begin(), afterMs.end()));
    return 0;
}
