// Prints how long the calendar store takes, end to end to its published occurrences, over a vdir
// tree of 10,000 events in 8 calendars (500 weekly series with moved instances and exceptions, the
// rest one-off files): the first load of a 120-day window, a reload with nothing changed, and the
// reload after one file changed, asked for directly and through the store's own change notice
// (the event store's watcher debounce plus the store's 0.35 s debounce).
#include "BenchVdir.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CloudFill.h"
#include "calendar/store/EventStore.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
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

#include <cstdio>

using namespace tessel;
using namespace tessel::calendar;

namespace {
using namespace benchvdir;

// Runs the event loop until the store publishes a load; the milliseconds it took.
qint64 benchUntilPublished(CalendarStore &store, const std::function<void()> &start)
{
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
    return timer.elapsed();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    benchvdir::useFolders(dir.path());
    const QTimeZone berlin("Europe/Berlin");
    const Tree tree;
    tree.write();

    const QDateTime from(QDate(2026, 3, 1), QTime(0, 0), berlin);
    CalendarStore::Setup setup;
    setup.network = new NetworkPath;
    setup.window = CalendarStore::Range{from, from.addDays(120)};
    const Clock::Override clock([from] { return from.addDays(10); });
    // The store reads access and starts its load while it is made: timed from its creation.
    QElapsedTimer cold;
    cold.start();
    CalendarStore fresh(setup);
    QEventLoop loop;
    QObject::connect(&fresh, &CalendarStore::loadedChanged, &loop, &QEventLoop::quit);
    if (!fresh.loaded()) loop.exec();
    const qint64 coldMs = cold.elapsed();
    const qsizetype published = fresh.occurrences().size();

    const qint64 warmMs = benchUntilPublished(fresh, [&] { fresh.reload(); });

    // One one-off in the window gets a new title: a reload asked for at once.
    const int changed = seriesCount + 1;
    QThread::msleep(1100); // a new modification time
    const qint64 directMs = benchUntilPublished(fresh, [&] {
        writeFile(tree.folderOf(changed) + QStringLiteral("one-%1.ics").arg(changed),
                  oneOff(changed, tree.oneOffStart(changed), QStringLiteral("Renamed once")));
        fresh.reload();
    });
    // Let the change notice of that write run its course before the next one is timed.
    {
        QEventLoop settle;
        QTimer::singleShot(2000, &settle, &QEventLoop::quit);
        settle.exec();
    }
    const qint64 syncsBefore = fresh.syncCount();
    const qint64 noticedMs = benchUntilPublished(fresh, [&] {
        writeFile(tree.folderOf(changed) + QStringLiteral("one-%1.ics").arg(changed),
                  oneOff(changed, tree.oneOffStart(changed), QStringLiteral("Renamed twice")));
    });

    std::printf("events on disk: %d in %d calendars (%d weekly series)\n", eventCount, calendarCount,
                seriesCount);
    std::printf("first load of a 120-day window to published occurrences: %lld ms, %lld occurrences\n",
                static_cast<long long>(coldMs), static_cast<long long>(published));
    std::printf("reload with nothing changed: %lld ms\n", static_cast<long long>(warmMs));
    std::printf("reload after one file changed, asked for at once: %lld ms\n",
                static_cast<long long>(directMs));
    std::printf("reload after one file changed, through the change notice and both debounces: %lld ms "
                "(store debounce %d ms)\n",
                static_cast<long long>(noticedMs), CalendarStore::debounceMs);
    std::printf("debounced reloads for the timed write: %lld\n",
                static_cast<long long>(fresh.syncCount() - syncsBefore));
    return published > 0 ? 0 : 1;
}
