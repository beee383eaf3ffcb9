// Idle cost of the tray application with its calendar window open over the 10,000-event tree of the
// store benches, against a bare Qt tray program (bench/tray/BareTray.cpp) idling in the same minutes:
// both are started, left to settle, then their CPU time (user and system, every thread) and their
// wake-ups (context switches of every thread) are read from /proc over the same stretch of time.
// Prints each as a share of one core and per second, the ratio of the two, and the machine's load.
//
// Two more copies of the application idle beside them with inotify refused (the tests' preload,
// tests/support/inotify-refusal, as when the user's other programs have used up its instances), each
// in a home and runtime folder of its own over its own copy of the tree: one where fanotify tells it of
// changes instead, one where fanotify is refused too (whose watcher reads every calendar file's stamp
// within 44 s). The processor time a minute of each is set against the first copy's, the floor, as the
// median of the stretch's minutes.
//   bench_idle [seconds]    the measured stretch, 180 s unless given
// Needs a desktop session with a tray host; without DISPLAY it runs itself under tests/support/x-session.
#include "BenchRun.h"
#include "BenchVdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {
constexpr int idleSettleMs = 40000;
constexpr int idleDefaultSeconds = 180;
// The refused copies' figures are taken over windows this long: each holds at least one whole round of
// the stamp watcher's reads, and the clock ticks /proc counts time in (hundredths of a second) matter
// little.
constexpr int idleWindowSeconds = 60;

struct IdleSample
{
    double cpuSeconds = 0;              // user and system time of every thread
    QHash<QString, long long> switches; // by live thread
};

// What /proc tells of one process now: its own CPU time (which counts every thread, live or gone)
// and the context switches of each of its live threads.
IdleSample idleSample(qint64 pid)
{
    IdleSample sample;
    const QString root = QStringLiteral("/proc/%1").arg(pid);
    QFile stat(root + QStringLiteral("/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // After the name: state is field 3; utime and stime are fields 14 and 15.
        if (fields.size() > 12)
            sample.cpuSeconds = double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) /
                                double(sysconf(_SC_CLK_TCK));
    }
    for (const QString &task :
         QDir(root + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(root + QStringLiteral("/task/") + task + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.contains("ctxt_switches:"))
                sample.switches[task] += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return sample;
}

QString idleLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '));
}
} // namespace

int main(int argc, char **argv)
{
    // A session of our own, whose tray host is waited for before the programs start.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("TESSEL_TRAY_READY") &&
        std::strlen(TESSEL_TRAY_READY) > 0)
        setenv("TESSEL_TRAY_READY", TESSEL_TRAY_READY, 1);
    benchrun::enterSession(argc, argv, TESSEL_X_SESSION);
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(10, std::atoi(argv[1])) : idleDefaultSeconds;

    // The 10,000-event tree in a home of the bench's own, and a copy in each refused copy's home.
    QTemporaryDir home;
    QTemporaryDir fanotifyHome;
    QTemporaryDir stampsHome;
    const auto homeFolder = [](const QTemporaryDir &dir, const char *name) {
        return dir.path() + QLatin1Char('/') + QString::fromLatin1(name);
    };
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(name, homeFolder(home, name).toUtf8());
    qputenv("HOME", home.path().toUtf8());
    benchvdir::Tree().write();

    QProcess ours;
    QProcess fanotify;
    QProcess stamps;
    QProcess bare;
    const std::vector<QProcess *> processes{&ours, &fanotify, &stamps, &bare};
    for (QProcess *process : processes) {
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
    }
    // A copy with inotify refused in `refusedHome`, fanotify refused too or not. A runtime folder of its
    // own too: there the first copy would answer that it already runs.
    const auto refuse = [&homeFolder](QProcess &process, const QTemporaryDir &refusedHome, bool fanotifyToo) {
        benchvdir::Tree refusedTree;
        refusedTree.root =
            homeFolder(refusedHome, "XDG_DATA_HOME") + QStringLiteral("/tessel-calendar/calendars");
        refusedTree.write();
        QProcessEnvironment refusedEnvironment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            refusedEnvironment.insert(QString::fromLatin1(name), homeFolder(refusedHome, name));
        const QString refusedRuntime = homeFolder(refusedHome, "run");
        QDir().mkpath(refusedRuntime);
        QFile::setPermissions(refusedRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        refusedEnvironment.insert(QStringLiteral("HOME"), refusedHome.path());
        refusedEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), refusedRuntime);
        refusedEnvironment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TESSEL_INOTIFY_REFUSAL));
        refusedEnvironment.insert(QStringLiteral("TESSEL_INOTIFY_REFUSES"), QStringLiteral("instances"));
        refusedEnvironment.insert(QStringLiteral("TESSEL_FANOTIFY_REFUSES"),
                                  fanotifyToo ? QStringLiteral("1") : QStringLiteral("0"));
        process.setProcessEnvironment(refusedEnvironment);
    };
    refuse(fanotify, fanotifyHome, false);
    refuse(stamps, stampsHome, true);
    ours.start(QStringLiteral(TESSEL_APP_BINARY), {});
    fanotify.start(QStringLiteral(TESSEL_APP_BINARY), {});
    stamps.start(QStringLiteral(TESSEL_APP_BINARY), {});
    bare.start(QStringLiteral(TESSEL_BARE_TRAY), {});
    const auto allRunning = [&processes] {
        return std::all_of(processes.begin(), processes.end(),
                           [](const QProcess *process) { return process->state() == QProcess::Running; });
    };
    if (!std::all_of(processes.begin(), processes.end(),
                     [](QProcess *process) { return process->waitForStarted(20000); })) {
        std::fprintf(stderr, "bench_idle: a program did not start\n");
        return 2;
    }
    // Launch work (the store's first load, the window's first pages) is over well before this.
    benchrun::runUntil(idleSettleMs);
    if (!allRunning()) {
        std::fprintf(stderr, "bench_idle: a program ended while settling\n");
        return 2;
    }

    // The stretch in windows, the last one taking what is left: the first sample and the last are the
    // whole stretch's.
    const QString loadBefore = idleLoad();
    std::vector<int> windows(size_t(std::max(1, seconds / idleWindowSeconds)), idleWindowSeconds);
    windows.back() = seconds - idleWindowSeconds * int(windows.size() - 1);
    std::vector<IdleSample> oursSamples{idleSample(ours.processId())};
    std::vector<IdleSample> fanotifySamples{idleSample(fanotify.processId())};
    std::vector<IdleSample> stampsSamples{idleSample(stamps.processId())};
    const IdleSample bareBefore = idleSample(bare.processId());
    for (const int window : windows) {
        benchrun::runUntil(window * 1000);
        oursSamples.push_back(idleSample(ours.processId()));
        fanotifySamples.push_back(idleSample(fanotify.processId()));
        stampsSamples.push_back(idleSample(stamps.processId()));
    }
    const IdleSample bareAfter = idleSample(bare.processId());
    const QString loadAfter = idleLoad();
    const bool running = allRunning();
    for (QProcess *process : processes) {
        process->terminate();
        if (!process->waitForFinished(5000)) process->kill();
    }
    if (!running) {
        std::fprintf(stderr, "bench_idle: a program ended while measured\n");
        return 1;
    }
    const IdleSample &oursBefore = oursSamples.front();
    const IdleSample &oursAfter = oursSamples.back();

    const auto share = [seconds](const IdleSample &from, const IdleSample &to) {
        return (to.cpuSeconds - from.cpuSeconds) / seconds * 100.0;
    };
    // Threads that came or went meanwhile are left out.
    const auto wakeups = [seconds](const IdleSample &from, const IdleSample &to) {
        long long switches = 0;
        for (auto it = to.switches.begin(); it != to.switches.end(); ++it)
            if (from.switches.contains(it.key())) switches += it.value() - from.switches.value(it.key());
        return double(switches) / seconds;
    };
    const double oursShare = share(oursBefore, oursAfter);
    const double bareShare = share(bareBefore, bareAfter);
    std::printf("build: %s; %d s idle after %d s settling, window open, 10,000 events; load %s -> %s\n",
                TESSEL_BUILD_TYPE, seconds, idleSettleMs / 1000, qPrintable(loadBefore),
                qPrintable(loadAfter));
    std::printf("%-34s %8.3f %% of a core %8.1f wake-ups/s\n", "Tessel Calendar", oursShare,
                wakeups(oursBefore, oursAfter));
    std::printf("%-34s %8.3f %% of a core %8.1f wake-ups/s\n", "Tessel Calendar, inotify refused",
                share(fanotifySamples.front(), fanotifySamples.back()),
                wakeups(fanotifySamples.front(), fanotifySamples.back()));
    std::printf("%-34s %8.3f %% of a core %8.1f wake-ups/s\n", "Tessel Calendar, fanotify refused too",
                share(stampsSamples.front(), stampsSamples.back()),
                wakeups(stampsSamples.front(), stampsSamples.back()));
    std::printf("%-34s %8.3f %% of a core %8.1f wake-ups/s\n", "bare Qt tray (floor)", bareShare,
                wakeups(bareBefore, bareAfter));
    // The floor's time is counted in whole clock ticks: at least one is assumed for the ratio.
    const double floorShare = std::max(bareShare, 1.0 / double(sysconf(_SC_CLK_TCK)) / seconds * 100.0);
    std::printf("ratio to the floor: %.1fx (the floor counted as at least one clock tick)\n",
                oursShare / floorShare);

    // Processor seconds a minute in each window, for the copy with inotify and the one without.
    const auto perMinute = [&windows](const std::vector<IdleSample> &samples) {
        std::vector<double> out;
        for (size_t i = 0; i < windows.size(); ++i)
            out.push_back((samples[i + 1].cpuSeconds - samples[i].cpuSeconds) * 60.0 / windows[i]);
        return out;
    };
    const double withInotify = benchrun::median(perMinute(oursSamples));
    const double tick = 60.0 / idleWindowSeconds / double(sysconf(_SC_CLK_TCK));
    const auto against = [&](const char *what, const std::vector<IdleSample> &samples) {
        const double refused = benchrun::median(perMinute(samples));
        std::printf("%s: %.3f s of processor time a minute, against %.3f s with inotify (floor), medians of "
                    "%zu windows of %d s; ratio %.1fx (the floor counted as at least one clock tick)\n",
                    what, refused, withInotify, windows.size(), idleWindowSeconds,
                    refused / std::max(withInotify, tick));
    };
    against("inotify refused, fanotify tells", fanotifySamples);
    against("inotify and fanotify refused, stamps looked at", stampsSamples);
    return 0;
}
