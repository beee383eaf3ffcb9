// Prints what shading the year view costs: `Busyness.minutes` over a year of 5,000 occurrences (median
// of several runs, against a floor that only reads each occurrence's day in the same run), and the
// longest stall of the main thread while the year view counts (a 1 ms timer's longest gap from the
// start of a load to its landing, against the same timer's longest gap while idle). The occurrences
// are real: one calendar of 5,000 event files read by the calendar store. Runs offscreen in a home of
// its own.
#include "BenchVdir.h"
#include "calendar/grids/Busyness.h"
#include "calendar/grids/YearView.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CloudFill.h"
#include "calendar/store/EventStore.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/NetworkPath.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessel;
using namespace tessel::calendar;

namespace {
constexpr int busyRuns = 7;
constexpr int busyEvents = 5000;
const QDate busyFirst(2026, 1, 1);

class BusyPath : public NetworkPath
{
public:
    using NetworkPath::NetworkPath;
};

// 5,000 hour-long meetings over 2026, about 14 a day at staggered quarter hours, so many overlap.
void busyCalendar(const QString &root)
{
    const QString folder = root + QStringLiteral("/bench@example.com/work/");
    QDir().mkpath(folder);
    benchvdir::writeFile(folder + QStringLiteral("displayname"), QStringLiteral("Work\n"));
    benchvdir::writeFile(folder + QStringLiteral("color"), QStringLiteral("#0A84FFFF\n"));
    for (int i = 0; i < busyEvents; ++i) {
        const QDate day = busyFirst.addDays((i * 7) % 365);
        const QDateTime start(day, QTime(7 + (i * 5) % 12, (i % 4) * 15), Qt::LocalTime);
        benchvdir::writeFile(folder + QStringLiteral("b%1.ics").arg(i),
                             benchvdir::oneOff(i, start, QStringLiteral("Meeting %1").arg(i)));
    }
}

double busyMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void busySpin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The longest gap between ticks of a 1 ms timer until `done` holds (or 30 s pass).
double busyLongestGap(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    double worst = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, (now - last) / 1e6);
        last = now;
    });
    tick.start(1);
    while (!done() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const qint64 now = clock.nsecsElapsed();
    return std::max(worst, (now - last) / 1e6);
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    benchvdir::useFolders(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Defaults::reopenAll();
    const QDateTime now(QDate(2026, 3, 11), QTime(10, 20), Qt::LocalTime);
    Clock::setForTests([now] { return now; });
    busyCalendar(EventStore::mainRoot());

    CloudFill cloud;
    CalendarStore::Setup setup;
    setup.cloud = &cloud;
    auto *path = new BusyPath;
    setup.network = path;
    setup.window = CalendarStore::Range{now.addDays(-30), now.addDays(60)};
    CalendarStore store(setup);
    path->setParent(&store);
    QElapsedTimer wait;
    wait.start();
    while (!store.loaded() && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    busySpin(1500);

    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime from = busyFirst.startOfDay(zone);
    const QDateTime to = busyFirst.addMonths(12).startOfDay(zone);
    OccurrenceList year;
    bool got = false;
    store.items(from, to, [&](OccurrenceList list) {
        year = std::move(list);
        got = true;
    });
    while (!got && wait.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::printf("bench_busyness (build %s): %lld occurrences over 2026, %d runs\n", TESSEL_BUILD_TYPE,
                qlonglong(year.size()), busyRuns);

    std::vector<double> counts, floors;
    qsizetype days = 0;
    for (int run = -1; run < busyRuns; ++run) {
        QElapsedTimer t;
        t.start();
        const QHash<QString, int> minutes = Busyness::minutes(year, from, to, zone);
        const double ms = t.nsecsElapsed() / 1e6;
        days = minutes.size();
        t.restart();
        QSet<QString> seen; // the floor: each occurrence's day key, nothing counted
        for (const Occurrence &o : year)
            seen.insert(o.start.toTimeZone(zone).date().toString(QStringLiteral("yyyyMMdd")));
        const double floorMs = t.nsecsElapsed() / 1e6;
        if (run < 0) continue; // warm-up
        counts.push_back(ms);
        floors.push_back(floorMs);
    }
    const double countMs = busyMedian(counts), floorMs = busyMedian(floors);
    std::printf(
        "Busyness.minutes   median %8.2f ms  (%lld days)   floor (day keys only) %8.2f ms   ratio %.2f\n",
        countMs, qlonglong(days), floorMs, floorMs > 0 ? countMs / floorMs : 0.0);

    YearView view(store, Qt::Monday, QDate(2026, 6, 1), true, [](const QDate &) {});
    view.resize(1100, 900);
    view.show();
    busySpin(200);
    std::vector<double> stalls, idle;
    for (int run = -1; run < busyRuns; ++run) {
        int landed = 0;
        const QMetaObject::Connection c =
            QObject::connect(&view, &YearView::minutesChanged, [&] { ++landed; });
        store.reload(); // a new load count: the view counts again
        const double stall = busyLongestGap([&] { return landed > 0; });
        QObject::disconnect(c);
        busySpin(100);
        QElapsedTimer idleFor;
        idleFor.start();
        const double calm = busyLongestGap([&] { return idleFor.elapsed() >= 300; });
        if (run < 0) continue;
        stalls.push_back(stall);
        idle.push_back(calm);
    }
    const double stallMs = busyMedian(stalls), idleMs = busyMedian(idle);
    std::printf(
        "YearView load      longest main-thread stall median %6.2f ms (worst %6.2f)   idle floor %6.2f ms   "
        "ratio %.2f\n",
        stallMs, *std::max_element(stalls.begin(), stalls.end()), idleMs,
        idleMs > 0 ? stallMs / idleMs : 0.0);
    return 0;
}
