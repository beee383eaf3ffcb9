// Prints how long the calendar store takes, end to end to its published occurrences, over a vdir
// tree of 10,000 events in 8 calendars (500 weekly series with moved instances and exceptions, the
// rest one-off files): the first load of a 120-day window, a reload with nothing changed, and the
// reload after one file changed (one inside the window, and one of last year's), each the median of five
// runs, beside the event store's own figures for the same reads in the same run.
#include "BenchVdir.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CloudFill.h"
#include "calendar/store/EventStore.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/HeapTuning.h"
#include "platform/NetworkPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessel;
using namespace tessel::calendar;

namespace {
using namespace benchvdir;

// Runs the event loop until the store publishes a load; the milliseconds it took. What the last
// publish set off on the main thread (queued hand-offs to other stores) runs first, untimed: it is
// that load's work, not this one's.
double benchUntilPublished(CalendarStore &store, const std::function<void()> &start)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 500);
    QEventLoop loop;
    const auto c = QObject::connect(&store, &CalendarStore::loadFinished, &loop, [&](qint64, bool published) {
        if (published) loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    start();
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(c);
    return double(timer.nsecsElapsed()) / 1e6;
}

double benchMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    // As the program runs the store (the floor, in the same process, runs under it too).
    HeapTuning::apply();
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    benchvdir::useFolders(dir.path());
    const QTimeZone berlin("Europe/Berlin");
    const Tree tree;
    tree.write();
    constexpr int runs = 5;

    const QDateTime from(QDate(2026, 3, 1), QTime(0, 0), berlin);
    const QDateTime to = from.addDays(120);
    const Clock::Override clock([from] { return from.addDays(10); });
    // A one-off inside the window, so the change reaches the published list.
    int changed = seriesCount;
    while (changed + 1 < eventCount &&
           (tree.oneOffStart(changed) < from.addDays(7) || tree.oneOffStart(changed) >= to))
        ++changed;
    const QString changedPath = tree.folderOf(changed) + QStringLiteral("one-%1.ics").arg(changed);
    // A one-off long before the window (last year's), whose change no published list shows.
    int outside = seriesCount;
    while (outside + 1 < eventCount && tree.oneOffStart(outside) >= from.addDays(-60))
        ++outside;
    const QString outsidePath = tree.folderOf(outside) + QStringLiteral("one-%1.ics").arg(outside);

    std::vector<double> storeCold, storeWarm, storeChanged, cold, warm, direct, fetchChanged, away;
    qsizetype published = 0;
    for (int run = 0; run < runs; ++run) {
        // The event store's own figures, in the same run, for the ratio.
        {
            EventStore events;
            QElapsedTimer t;
            t.start();
            (void)events.events(from, to);
            storeCold.push_back(double(t.nsecsElapsed()) / 1e6);
            t.restart();
            (void)events.events(from, to);
            storeWarm.push_back(double(t.nsecsElapsed()) / 1e6);
            writeFile(
                changedPath,
                oneOff(
                    changed, tree.oneOffStart(changed),
                    QStringLiteral("Renamed %1").arg(run % 2 ? QStringLiteral("a") : QStringLiteral("b"))));
            t.restart();
            (void)events.events(from, to);
            storeChanged.push_back(double(t.nsecsElapsed()) / 1e6);
        }

        // The loader's fetch alone, on this thread, after one file changed: what the worker does
        // beside the event store's read, without the hand-offs between threads.
        {
            EventStore events;
            QStringList ids;
            for (const CalendarRef &c : events.calendars())
                ids.append(c.id);
            CalendarLoader::Memo memo;
            (void)CalendarLoader::fetchNow(events, ids, from, to, &memo);
            writeFile(
                changedPath,
                oneOff(
                    changed, tree.oneOffStart(changed),
                    QStringLiteral("Renamed %1").arg(run % 2 ? QStringLiteral("e") : QStringLiteral("f"))));
            QElapsedTimer t;
            t.start();
            (void)CalendarLoader::fetchNow(events, ids, from, to, &memo);
            fetchChanged.push_back(double(t.nsecsElapsed()) / 1e6);
        }

        CalendarStore::Setup setup;
        setup.network = new NetworkPath;
        setup.window = CalendarStore::Range{from, to};
        // The store reads access and starts its load while it is made: timed from its creation.
        QElapsedTimer t;
        t.start();
        CalendarStore fresh(setup);
        QEventLoop loop;
        QObject::connect(&fresh, &CalendarStore::loadedChanged, &loop, &QEventLoop::quit);
        if (!fresh.loaded()) loop.exec();
        cold.push_back(double(t.nsecsElapsed()) / 1e6);
        published = fresh.occurrences().size();

        warm.push_back(double(benchUntilPublished(fresh, [&] { fresh.reload(); })));
        // One one-off in the window gets a new title: a reload asked for at once.
        direct.push_back(double(benchUntilPublished(fresh, [&] {
            writeFile(
                changedPath,
                oneOff(
                    changed, tree.oneOffStart(changed),
                    QStringLiteral("Renamed %1").arg(run % 2 ? QStringLiteral("c") : QStringLiteral("d"))));
            fresh.reload();
        })));
        // The same change to last year's one-off: a reload after a change nobody sees.
        away.push_back(double(benchUntilPublished(fresh, [&] {
            writeFile(
                outsidePath,
                oneOff(
                    outside, tree.oneOffStart(outside),
                    QStringLiteral("Renamed %1").arg(run % 2 ? QStringLiteral("g") : QStringLiteral("h"))));
            fresh.reload();
        })));
        delete setup.network;
    }

    std::printf("events on disk: %d in %d calendars (%d weekly series); median of %d runs\n", eventCount,
                calendarCount, seriesCount, runs);
    std::printf("first load of a 120-day window to published occurrences: %.1f ms, %lld occurrences "
                "(event store alone %.1f ms: %.2fx)\n",
                benchMedian(cold), static_cast<long long>(published), benchMedian(storeCold),
                benchMedian(cold) / benchMedian(storeCold));
    std::printf("reload with nothing changed: %.2f ms (event store alone %.2f ms: %.2fx)\n",
                benchMedian(warm), benchMedian(storeWarm), benchMedian(warm) / benchMedian(storeWarm));
    std::printf("reload after one file changed, asked for at once: %.2f ms (event store alone %.2f ms: "
                "%.2fx)\n",
                benchMedian(direct), benchMedian(storeChanged),
                benchMedian(direct) / benchMedian(storeChanged));
    std::printf("reload after one file outside the window changed: %.2f ms (%.2fx the change inside)\n",
                benchMedian(away), benchMedian(away) / benchMedian(direct));
    std::printf(
        "  of which the loader's fetch on one thread, no hand-offs: %.2f ms (%.2fx the event store)\n",
        benchMedian(fetchChanged), benchMedian(fetchChanged) / benchMedian(storeChanged));
    return published > 0 ? 0 : 1;
}
