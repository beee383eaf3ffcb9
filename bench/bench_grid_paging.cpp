// Prints what a frame of the week grid's paging costs: a 1280x800 seven-day grid over a calendar of
// 105 days with 200 events on the page in view (lanes of up to four, some all-day bars) and as many
// on each neighbouring page, played through the grid's own handlers on a stepped 60 Hz clock: a
// trackpad slide (24 changes to 0.6 of a page, a release at 1,200 points/s, the settle and the
// commit) and a one-week focus slide. A frame runs from setting the offset to the end of a
// synchronous repaint of the grid, any layout included. Printed for "bench.gridPlain" off and on:
// frames, median, 99th percentile, worst, frames over 16.7 ms, and the median against the floor (a
// repaint of the grid at rest, measured in the same run). Runs offscreen in a home of its own.
#include "calendar/grids/GridPrefs.h"
#include "calendar/grids/LandscapeGrid.h"
#include "calendar/paging/SlideBox.h"
#include "calendar/paging/TrackpadSlide.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CloudFill.h"
#include "calendar/store/EventStore.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/NetworkPath.h"
#include "platform/Spring.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessel;
using namespace tessel::calendar;

namespace {
constexpr int benchRuns = 5;
constexpr double benchBudgetMs = 1000.0 / 60.0;
const QDate benchToday(2026, 3, 11);

class BenchPath : public NetworkPath
{
public:
    using NetworkPath::NetworkPath;
};

void benchWrite(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text);
}

QByteArray benchEvent(const QString &uid, const QString &title, const QDateTime &start, const QDateTime &end,
                      bool allDay)
{
    const auto stamp = [&](const QDateTime &t) {
        return allDay ? QStringLiteral(";VALUE=DATE:") + t.date().toString(QStringLiteral("yyyyMMdd"))
                      : QStringLiteral(":") + t.toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    };
    return (QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\nUID:") +
            uid + QStringLiteral("\r\nDTSTAMP:20260101T000000Z\r\nDTSTART") + stamp(start) +
            QStringLiteral("\r\nDTEND") + stamp(end) + QStringLiteral("\r\nSUMMARY:") + title +
            QStringLiteral("\r\nLOCATION:Room 4\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"))
        .toUtf8();
}

// 200 events a week for the three weeks around today (clusters of up to four lanes and a few
// all-day bars), and a few a day over the rest of the 105 days.
int benchCalendar(const QString &root)
{
    const QString folder = root + QStringLiteral("/bench@example.com/work/");
    benchWrite(folder + QStringLiteral("displayname"), "Work\n");
    benchWrite(folder + QStringLiteral("color"), "#0A84FFFF\n");
    const QDate monday = benchToday.addDays(-(benchToday.dayOfWeek() - 1));
    int n = 0;
    for (int week = -1; week <= 1; ++week) {
        for (int i = 0; i < 200; ++i) {
            const QDate day = monday.addDays(7 * week + i % 7);
            const int slot = i / 7;
            if (slot % 9 == 8) {
                benchWrite(folder + QStringLiteral("a%1.ics").arg(n),
                           benchEvent(QStringLiteral("a%1").arg(n), QStringLiteral("Offsite %1").arg(n),
                                      day.startOfDay(), day.addDays(1 + slot % 2).startOfDay(), true));
            } else {
                const QDateTime start(day, QTime(7 + (slot * 37) % 12, (slot % 4) * 15), Qt::LocalTime);
                const QDateTime end = start.addSecs(60 * (30 + 15 * (slot % 5)));
                benchWrite(folder + QStringLiteral("t%1.ics").arg(n),
                           benchEvent(QStringLiteral("t%1").arg(n),
                                      QStringLiteral("Meeting %1 with the team").arg(n), start, end, false));
            }
            ++n;
        }
    }
    for (int d = -45; d < 60; ++d) {
        if (d >= -7 && d < 14) continue;
        for (int k = 0; k < 3; ++k) {
            const QDateTime start(benchToday.addDays(d), QTime(9 + 3 * k, 0), Qt::LocalTime);
            benchWrite(folder + QStringLiteral("o%1.ics").arg(n),
                       benchEvent(QStringLiteral("o%1").arg(n), QStringLiteral("Call %1").arg(n), start,
                                  start.addSecs(3600), false));
            ++n;
        }
    }
    return n;
}

double benchPercentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// One frame: the change, then a synchronous repaint of the whole grid.
template <typename Change> double benchFrame(LandscapeGrid &grid, Change change)
{
    QElapsedTimer t;
    t.start();
    change();
    grid.repaint();
    return t.nsecsElapsed() / 1e6;
}

// Plays the trackpad slide and the focus slide once; appends every frame's milliseconds.
void benchPlay(LandscapeGrid &grid, QDate &focus, std::vector<double> &frames)
{
    TrackpadSlide *pad = grid.trackpad();
    const double page = grid.page().pageWidth;
    frames.push_back(benchFrame(grid, [&] { pad->onBegan(); }));
    for (int i = 1; i <= 24; ++i) {
        const double dx = -0.6 * page * i / 24;
        frames.push_back(benchFrame(grid, [&] { pad->onChanged(dx); }));
    }
    frames.push_back(benchFrame(grid, [&] { pad->onEnded(-0.6 * page, -1200, false); }));
    for (int guard = 0; grid.paging().animating() && guard < 600; ++guard)
        frames.push_back(benchFrame(grid, [] { Spring::step(1); }));
    // The owner echoes the committed page; then, a moment later, moves its focus back by one week.
    focus = grid.page().firstDay;
    frames.push_back(benchFrame(grid, [&] { grid.setFocusDate(focus); }));
    for (int i = 0; i < 200 && !grid.prepared(); ++i)
        QCoreApplication::processEvents();
    focus = focus.addDays(-7);
    frames.push_back(benchFrame(grid, [&] { grid.setFocusDate(focus); }));
    for (int guard = 0; grid.paging().animating() && guard < 600; ++guard)
        frames.push_back(benchFrame(grid, [] { Spring::step(1); }));
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", (home.path() + QStringLiteral("/.local/state")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Defaults::reopenAll();
    const QDateTime now(benchToday, QTime(10, 20), Qt::LocalTime);
    Clock::setForTests([now] { return now; });
    const int events = benchCalendar(EventStore::mainRoot());

    CloudFill cloud;
    CalendarStore::Setup setup;
    setup.cloud = &cloud;
    auto *path = new BenchPath;
    setup.network = path;
    setup.window =
        CalendarStore::Range{benchToday.addDays(-45).startOfDay(), benchToday.addDays(60).startOfDay()};
    CalendarStore store(setup);
    path->setParent(&store);
    QElapsedTimer wait;
    wait.start();
    while (!store.loaded() && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The files were just written: the store's watcher loads once more; let it settle.
    for (qint64 seen = -1; seen != store.loadCount();) {
        seen = store.loadCount();
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    std::printf(
        "bench_grid_paging (build %s): 1280x800, 7 days, %d events over 105 days (%lld loaded), %d runs\n",
        TESSEL_BUILD_TYPE, events, qlonglong(store.occurrences().size()), benchRuns);

    for (const bool plain : {false, true}) {
        Defaults::standard().setValue(QString::fromLatin1(GridPrefs::plainKey), plain);
        std::vector<double> frames;
        std::vector<double> floor;
        int shown = 0;
        // The first run warms up (fonts, the frame clock, first pictures) and is not counted.
        for (int run = -1; run < benchRuns; ++run) {
            Spring::Stepped stepped;
            QDate focus = benchToday;
            LandscapeGrid grid(
                store, focus, {}, {}, {}, [](const QDate &) {}, 7, 2, false, true);
            grid.resize(1280, 800);
            grid.show();
            // A person looks before sliding: the pages out of sight are made ready meanwhile.
            for (int i = 0; i < 200 && !grid.prepared(); ++i)
                QCoreApplication::processEvents();
            if (run < 0) {
                std::vector<double> unused;
                benchPlay(grid, focus, unused);
                continue;
            }
            if (run == 0) {
                int blocks = 0;
                for (const QDate &day : grid.page().pageDays)
                    blocks += int(grid.timed(day).size() + grid.allDay(day).size());
                shown = blocks;
            }
            for (int i = 0; i < 30; ++i)
                floor.push_back(benchFrame(grid, [] {}));
            benchPlay(grid, focus, frames);
        }
        const double median = benchPercentile(frames, 0.5);
        const double floorMedian = benchPercentile(floor, 0.5);
        const long over =
            std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > benchBudgetMs; });
        std::printf("bench.gridPlain %-5s %4zu frames  median %6.2f ms  p99 %6.2f ms  worst %6.2f ms  over "
                    "16.7 ms: %ld"
                    "  (floor %.2f ms, median %.1fx floor; %d events on the page)\n",
                    plain ? "on" : "off", frames.size(), median, benchPercentile(frames, 0.99),
                    *std::max_element(frames.begin(), frames.end()), over, floorMedian,
                    floorMedian > 0 ? median / floorMedian : 0.0, shown);
    }
    Clock::setForTests({});
    return 0;
}
