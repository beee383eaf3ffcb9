// Prints how long the vdir event store takes over a large tree, each figure the median of five runs:
// a cold read of a window (a fresh store: every file parsed and expanded), a second read with
// nothing changed, and a read after one file changed; beside them, in the same run on the same
// files, a one-thread bare libical parse and expansion (the floor) and the ratio of the store's cold
// read to it. Then the memory of a store holding the tree, measured in a fresh process.
//
//   bench_event_store [--tree DIR] [--from YYYY-MM-DD] [--days N] [--runs N]
//
// Without --tree it writes its own tree: 10,000 events in 8 calendars (500 weekly series with a
// moved instance and an exception each, the rest one-off files), window 2026-03-01 + 120 days.
// With --tree, DIR is a calendar root (account folders holding calendar folders); its first .ics
// file (in path order) gets a new title during the runs and its text back at the end.
#include "BenchFloor.h"
#include "BenchVdir.h"
#include "calendar/store/EventStore.h"
#include "platform/Defaults.h"
#include "platform/HeapTuning.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>
#include <vector>

using namespace tessel;
using namespace tessel::calendar;

namespace {
using namespace benchvdir;

long statusKiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(name)) return line.mid(name.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// CPU time of every thread of this process so far, in milliseconds.
double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3) +
           (double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3);
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The first .ics file under `root` in name order: the one the "changed" figure rewrites.
QString firstFile(const QString &root)
{
    QStringList all;
    QDirIterator it(root, {QStringLiteral("*.ics")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        all.append(it.next());
    all.sort();
    return all.value(0);
}

// The child process of the memory figure: a store holding the tree's window, nothing else.
int memoryOnly(const QDateTime &from, const QDateTime &to)
{
    const long before = statusKiB("VmRSS");
    long count = 0;
    {
        EventStore store;
        count = store.events(from, to).size();
        malloc_trim(0);
        std::printf(
            "memory: %ld instances held; resident %ld KiB before, %ld KiB idle with the store loaded, "
            "peak %ld KiB\n",
            count, before, statusKiB("VmRSS"), statusKiB("VmHWM"));
    }
    return count > 0 ? 0 : 1;
}
} // namespace

int main(int argc, char **argv)
{
    // As the program runs the store (the floor, in the same process, runs under it too).
    HeapTuning::apply();
    QCoreApplication app(argc, argv);
    QCommandLineParser args;
    args.addOption({QStringLiteral("tree"), QStringLiteral("Calendar root to read."), QStringLiteral("dir")});
    args.addOption({QStringLiteral("from"), QStringLiteral("Window start (local date)."),
                    QStringLiteral("date"), QStringLiteral("2026-03-01")});
    args.addOption({QStringLiteral("days"), QStringLiteral("Window length."), QStringLiteral("n"),
                    QStringLiteral("120")});
    args.addOption({QStringLiteral("runs"), QStringLiteral("Runs per figure."), QStringLiteral("n"),
                    QStringLiteral("5")});
    args.addOption({QStringLiteral("memory-only"), QStringLiteral("Internal: the memory figure.")});
    args.addOption(
        {QStringLiteral("home"), QStringLiteral("Internal: the data folder."), QStringLiteral("dir")});
    args.process(app);

    const QDateTime from = QDate::fromString(args.value(QStringLiteral("from")), Qt::ISODate).startOfDay();
    const QDateTime to = from.addDays(args.value(QStringLiteral("days")).toInt());
    const int runs = std::max(1, args.value(QStringLiteral("runs")).toInt());
    if (!from.isValid()) {
        std::fprintf(stderr, "bad --from\n");
        return 2;
    }

    if (args.isSet(QStringLiteral("memory-only"))) {
        benchvdir::useFolders(args.value(QStringLiteral("home")));
        return memoryOnly(from, to);
    }

    QTemporaryDir dir;
    benchvdir::useFolders(dir.path());
    QString root = EventStore::mainRoot();
    if (args.isSet(QStringLiteral("tree"))) {
        // The store reads its main root: point it at the given tree.
        QDir().mkpath(QFileInfo(root).absolutePath());
        if (!QFile::link(QDir(args.value(QStringLiteral("tree"))).absolutePath(), root)) {
            std::fprintf(stderr, "cannot use --tree %s\n", qPrintable(args.value(QStringLiteral("tree"))));
            return 2;
        }
    } else {
        Tree().write(QStringLiteral("X-BENCH:keep\r\n"));
    }
    const QString changedFile = firstFile(root + QLatin1Char('/'));
    const QByteArray changedText = [&] {
        QFile f(changedFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    std::vector<double> floorMs, coldMs, warmMs, changedMs, floorCpu, coldCpu;
    long floorCount = 0;
    qsizetype storeCount = 0;
    int parsedAfterChange = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        double cpu = cpuMs();
        t.start();
        floorCount = benchfloor::parseAndExpand(root + QLatin1Char('/'), from, to);
        floorMs.push_back(msSince(t));
        floorCpu.push_back(cpuMs() - cpu);

        EventStore store;
        cpu = cpuMs();
        t.restart();
        storeCount = store.events(from, to).size();
        coldMs.push_back(msSince(t));
        coldCpu.push_back(cpuMs() - cpu);
        t.restart();
        (void)store.events(from, to);
        warmMs.push_back(msSince(t));

        // The same size, a new title: what a sync tool does behind the store's back.
        QByteArray text = changedText;
        text.replace("SUMMARY:", run % 2 ? "SUMMARY:a" : "SUMMARY:b");
        const int parsedBefore = store.parseCount();
        QFile f(changedFile);
        if (f.open(QIODevice::WriteOnly)) f.write(text);
        f.close();
        t.restart();
        (void)store.events(from, to);
        changedMs.push_back(msSince(t));
        parsedAfterChange = store.parseCount() - parsedBefore;
    }
    QFile restore(changedFile);
    if (restore.open(QIODevice::WriteOnly)) restore.write(changedText);
    restore.close();

    const double floor = median(floorMs);
    std::printf("tree: %s; window %s + %lld days; median of %d runs\n",
                args.isSet(QStringLiteral("tree"))
                    ? qPrintable(args.value(QStringLiteral("tree")))
                    : "generated (10,000 events, 8 calendars, 500 weekly series)",
                qPrintable(from.date().toString(Qt::ISODate)), static_cast<long long>(from.daysTo(to)), runs);
    std::printf("floor, one-thread bare libical parse and expansion: %.1f ms (%ld instances)\n", floor,
                floorCount);
    std::printf("store cold: %.1f ms (%lld instances), %.2fx the floor (%d threads)\n", median(coldMs),
                static_cast<long long>(storeCount), median(coldMs) / floor, QThread::idealThreadCount());
    // Wall time shares the machine; CPU time says what the parallel read costs in all.
    std::printf("CPU time, all threads: floor %.1f ms, store cold %.1f ms (%.2fx)\n", median(floorCpu),
                median(coldCpu), median(coldCpu) / median(floorCpu));
    std::printf("store second call, nothing changed: %.2f ms\n", median(warmMs));
    std::printf("store after one file changed: %.2f ms (%d file parsed)\n", median(changedMs),
                parsedAfterChange);
    std::fflush(stdout);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--memory-only"), QStringLiteral("--home"), dir.path(),
                 QStringLiteral("--from"), args.value(QStringLiteral("from")), QStringLiteral("--days"),
                 args.value(QStringLiteral("days"))});
    child.waitForFinished(-1);
    return storeCount > 0 ? 0 : 1;
}
