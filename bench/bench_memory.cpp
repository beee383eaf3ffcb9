// Prints the resident memory of the calendar window on the 10,000-event tree of bench/BenchVdir.h
// against its floor, a process that holds only the calendar store with the same tree loaded, both
// measured in this run. The window is the home view at 1366x740 on an X display (Xvfb), in week view;
// its memory is read once it has drawn its events and settled, then again after ten week pages
// forward and ten back, and again after a reload caused by one changed file. In quarter view, its
// memory is read once the board has settled, after twelve quarter pages forward and twelve back (three
// years out and back), and at its peak meanwhile. Each figure is the
// median of several fresh processes (each process measures one thing and ends), so no run inherits
// another's heap. Both run the heap as the program does (HeapTuning).
//
//   bench_memory [--runs N]
//
// Without DISPLAY it runs itself under tests/support/x-session.
#include "BenchRun.h"
#include "BenchVdir.h"
#include "calendar/grids/LandscapeGrid.h"
#include "calendar/grids/MonthBoard.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/WideLayout.h"
#include "calendar/home/WideMain.h"
#include "calendar/paging/SlideBox.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CloudFill.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/HeapTuning.h"
#include "platform/NetworkPath.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCursor>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace tessel;
using namespace tessel::calendar;

namespace {
using benchrun::median;
using benchrun::peakResidentKiB;
using benchrun::residentKiB;
using benchrun::runChild;
using benchrun::runUntil;

constexpr int benchPages = 10;
constexpr int benchQuarterPages = 12;
// Quiet after each step, longer than the store's wait before it hands free heap pages back.
constexpr int benchSettleMs = CalendarStore::heapReleaseMs + 1500;

class BenchPath : public NetworkPath
{
public:
    using NetworkPath::NetworkPath;
};

// One measuring process: the store alone ("store"), the store and the window in week view ("window") or
// in quarter view ("quarters"). Prints one line of figures in KiB: "store <kib>", "window <open> <paged>
// <reloaded>" or "quarters <open> <paged> <peak> <ms> <loads>", the last two the main thread's CPU time
// while paging and the loads published meanwhile.
int child(const QString &what)
{
    QTemporaryDir data;
    benchvdir::useFolders(data.path());
    benchvdir::Tree().write();
    CloudFill cloud;
    CalendarStore::Setup setup;
    setup.cloud = &cloud;
    auto *path = new BenchPath;
    setup.network = path;
    CalendarStore store(setup);
    path->setParent(&store);
    runUntil(120000, [&] { return store.loaded(); });
    if (store.occurrences().isEmpty()) {
        std::fprintf(stderr, "bench_memory: the store loaded nothing\n");
        return 1;
    }
    if (what == QStringLiteral("store")) {
        runUntil(benchSettleMs);
        std::printf("store %ld\n", residentKiB());
        return 0;
    }

    const bool quarters = what == QStringLiteral("quarters");
    HomeView::setLaunchArgumentsForTests(QStringList{QStringLiteral("app"), QStringLiteral("-noTour")});
    Defaults::standard().setValue(QString::fromLatin1(HomeState::wideViewKey),
                                  quarters ? QStringLiteral("quarter") : QStringLiteral("week"));
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *home = new HomeView(store, &window);
    column->addWidget(home);
    window.resize(1366, 740);
    window.move(0, 0);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        std::fprintf(stderr, "bench_memory: the window is not active\n");
    home->setFocus();
    if (quarters) {
        QPointer<MonthBoard> board;
        const auto boardShown = [&] {
            board = home->wideLayout() ? home->wideLayout()->main()->board() : nullptr;
            return board && !board->weeks().isEmpty();
        };
        runUntil(60000, boardShown);
        QCursor::setPos(window.mapToGlobal(QPoint(900, 450)));
        runUntil(benchSettleMs);
        const long open = residentKiB();
        const auto mainThreadMs = [] {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
        };
        const long cpuBefore = mainThreadMs();
        const qint64 loadsBefore = store.loadCount();
        const auto page = [&](Qt::Key key) {
            const QDate from = board ? board->weeks().first().first() : QDate();
            QTest::keyClick(&window, key);
            runUntil(20000, [&] { return boardShown() && board->weeks().first().first() != from; });
            runUntil(300);
        };
        for (int i = 0; i < benchQuarterPages; ++i)
            page(Qt::Key_Right);
        for (int i = 0; i < benchQuarterPages; ++i)
            page(Qt::Key_Left);
        runUntil(benchSettleMs);
        const long cpu = mainThreadMs() - cpuBefore;
        std::printf("quarters %ld %ld %ld %ld %lld\n", open, residentKiB(), peakResidentKiB(), cpu,
                    static_cast<long long>(store.loadCount() - loadsBefore));
        HomeView::setLaunchArgumentsForTests(std::nullopt);
        return 0;
    }
    QPointer<LandscapeGrid> grid;
    const auto gridAtRest = [&] {
        grid = home->wideLayout() ? home->wideLayout()->main()->grid() : nullptr;
        return grid && grid->prepared() && !grid->paging().animating() && grid->paging().slideBox().x() == 0;
    };
    runUntil(60000, gridAtRest);
    QCursor::setPos(window.mapToGlobal(QPoint(900, 450)));
    runUntil(benchSettleMs);
    const long open = residentKiB();

    const auto page = [&](Qt::Key key) {
        const QDate from = grid ? grid->page().firstDay : QDate();
        QTest::keyClick(&window, key);
        runUntil(20000, [&] { return gridAtRest() && grid->page().firstDay != from; });
        runUntil(300);
    };
    for (int i = 0; i < benchPages; ++i)
        page(Qt::Key_Right);
    for (int i = 0; i < benchPages; ++i)
        page(Qt::Key_Left);
    runUntil(benchSettleMs);
    const long paged = residentKiB();

    // One file in the window changes: the store reads it and publishes again.
    const qint64 loads = store.loadCount();
    const QString first =
        EventStore::mainRoot() + QStringLiteral("/account0@bench.example/cal0/series-0.ics");
    QFile file(first);
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray text = file.readAll();
        file.close();
        text.replace("SUMMARY:Weekly 0\r\n", "SUMMARY:Weekly zero\r\n");
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text);
        file.close();
    }
    runUntil(20000, [&] { return store.loadCount() > loads; });
    runUntil(benchSettleMs);
    const long reloaded = residentKiB();
    std::printf("window %ld %ld %ld\n", open, paged, reloaded);
    HomeView::setLaunchArgumentsForTests(std::nullopt);
    return 0;
}

// Runs this program as one measuring process and reads its figures.
std::vector<long> measure(const QString &program, const QString &what)
{
    const std::optional<QByteArray> output = runChild(program, {QStringLiteral("--child"), what}, 300000);
    if (!output) return {};
    const QList<QByteArray> words = output->trimmed().split(' ');
    std::vector<long> out;
    for (qsizetype i = 1; i < words.size(); ++i)
        out.push_back(words[i].toLong());
    return out;
}
} // namespace

int main(int argc, char **argv)
{
    benchrun::enterSession(argc, argv, TESSEL_X_SESSION);
    // As the program runs its heap.
    HeapTuning::apply();
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + QStringLiteral("/state")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
    qputenv("TZ", "Europe/Berlin");
    tzset();
    qunsetenv("QT_QPA_PLATFORM");
    QApplication app(argc, argv);
    QCommandLineParser args;
    args.addOption({QStringLiteral("runs"), QStringLiteral("Processes per figure."), QStringLiteral("n"),
                    QStringLiteral("3")});
    args.addOption({QStringLiteral("child"), QStringLiteral("Internal: one measuring process."),
                    QStringLiteral("what")});
    args.process(app);
    const QDateTime now(QDate(2026, 3, 11), QTime(10, 20), QTimeZone("Europe/Berlin"));
    Clock::setForTests([now] { return now; });
    if (args.isSet(QStringLiteral("child"))) return child(args.value(QStringLiteral("child")));

    const int runs = std::max(1, args.value(QStringLiteral("runs")).toInt());
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) < 0) load[0] = -1;
    std::printf("bench_memory (build %s): %s display %s, 10,000 events, home view 1366x740, week; "
                "load average %.1f; median of %d processes each\n",
                TESSEL_BUILD_TYPE, qPrintable(QGuiApplication::platformName()),
                qgetenv("DISPLAY").constData(), load[0], runs);
    std::vector<double> floor, open, paged, reloaded, quarterOpen, quarterPaged, quarterPeak, quarterCpu,
        quarterLoads;
    for (int i = 0; i < runs; ++i) {
        const std::vector<long> store =
            measure(QCoreApplication::applicationFilePath(), QStringLiteral("store"));
        const std::vector<long> window =
            measure(QCoreApplication::applicationFilePath(), QStringLiteral("window"));
        const std::vector<long> quarters =
            measure(QCoreApplication::applicationFilePath(), QStringLiteral("quarters"));
        if (store.size() != 1 || window.size() != 3 || quarters.size() != 5) {
            std::printf("a measuring process failed\n");
            return 1;
        }
        floor.push_back(double(store[0]) / 1024.0);
        open.push_back(double(window[0]) / 1024.0);
        paged.push_back(double(window[1]) / 1024.0);
        reloaded.push_back(double(window[2]) / 1024.0);
        quarterOpen.push_back(double(quarters[0]) / 1024.0);
        quarterPaged.push_back(double(quarters[1]) / 1024.0);
        quarterPeak.push_back(double(quarters[2]) / 1024.0);
        quarterCpu.push_back(double(quarters[3]));
        quarterLoads.push_back(double(quarters[4]));
    }
    const double f = median(floor);
    const auto line = [f](const char *name, double mb) {
        std::printf("%-44s %7.1f MB  %5.2fx the store alone\n", name, mb, f > 0 ? mb / f : 0.0);
    };
    std::printf("%-44s %7.1f MB\n", "store alone, loaded (the floor)", f);
    line("window open, events drawn", median(open));
    line("after ten week pages forward and ten back", median(paged));
    line("after a reload (one file changed)", median(reloaded));
    line("quarter view open, events drawn", median(quarterOpen));
    line("after 12 quarter pages forward and 12 back", median(quarterPaged));
    line("peak while paging the quarters", median(quarterPeak));
    std::printf("%-44s %7.0f ms  over %.0f loads published\n", "main thread's CPU time paging the quarters",
                median(quarterCpu), median(quarterLoads));
    Clock::setForTests({});
    return 0;
}
