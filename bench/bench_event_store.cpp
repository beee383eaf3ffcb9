// Prints how long the vdir event store takes over a large tree: 10,000 events in 8 calendars
// (500 weekly series with moved instances and exceptions, the rest one-off files), a cold fetch of
// a 120-day window (parse and expansion, then mapping and filters), the reload after one file
// changes, and the peak resident memory.
#include "BenchVdir.h"
#include "calendar/rules/CombineIdentical.h"
#include "calendar/rules/HiddenEvents.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/EventStore.h"
#include "platform/Defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>

using namespace tessel;
using namespace tessel::calendar;

namespace {
using namespace benchvdir;

long peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    benchvdir::useFolders(dir.path());
    const QTimeZone berlin("Europe/Berlin");
    const Tree tree;
    tree.write(QStringLiteral("X-BENCH:keep\r\n"));

    EventStore store;
    const QDateTime from(QDate(2026, 3, 1), QTime(0, 0), berlin);
    const QDateTime to = from.addDays(120);

    QElapsedTimer timer;
    timer.start();
    const QList<EventRecord> records = store.events(from, to);
    const qint64 fetchMs = timer.elapsed();
    timer.restart();
    QList<Occurrence> occurrences = CalendarStore::layered(records);
    occurrences = CombineIdentical::apply(HiddenEvents::drop(occurrences));
    const qint64 mapMs = timer.elapsed();

    writeFile(tree.folderOf(7) + QStringLiteral("series-7.ics"), series(7, tree.base.addDays(1)));
    timer.restart();
    const QList<EventRecord> again = store.events(from, to);
    const qint64 reloadMs = timer.elapsed();
    const int parsed = store.parseCount();

    std::printf("events on disk: %d in %d calendars (%d weekly series)\n", eventCount, calendarCount,
                seriesCount);
    std::printf("cold fetch of 120 days (parse and expansion): %lld ms, %lld instances\n",
                static_cast<long long>(fetchMs), static_cast<long long>(records.size()));
    std::printf("mapping and filters: %lld ms, %lld occurrences\n", static_cast<long long>(mapMs),
                static_cast<long long>(occurrences.size()));
    std::printf("reload after one file changed: %lld ms (%d files parsed in all)\n",
                static_cast<long long>(reloadMs), parsed);
    std::printf("peak memory: %ld KiB\n", peakKiB());
    return again.isEmpty() ? 1 : 0;
}
