// Times scripted paging gestures frame by frame on an X display (Xvfb), through the paging bench
// itself ("bench.motionMeter" on, its lines read back from motion.jsonl): a two-finger swipe of 40
// wheel events 8 ms apart (a trackpad's pace) across the week grid (1280x800, seven days, a calendar
// of events around today) and the same swipe up the month board's slide pager. Each gesture's frames,
// late frames (over 1.5 frame periods) and worst frame interval are printed as medians of several
// gestures, beside the floor: the same gesture over a bare window of the same size that only fills
// itself once per wheel event, measured the same way in the same run; and which frame source the
// display offers the widgets: vsync (frame callbacks of the compositor) or a timer (posted update
// requests, as on X11). Without DISPLAY it runs itself under tests/support/x-session.
#include "BenchRun.h"
#include "calendar/grids/LandscapeGrid.h"
#include "calendar/grids/MonthBoard.h"
#include "calendar/paging/SlidePager.h"
#include "calendar/shell/MotionMeter.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CloudFill.h"
#include "calendar/store/EventStore.h"
#include "platform/Defaults.h"
#include "platform/NetworkPath.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace tessel;
using namespace tessel::calendar;

namespace {
constexpr int pagingBenchGestures = 7;
constexpr int pagingBenchEvents = 40;
constexpr int pagingBenchStepMs = 8;
constexpr int pagingBenchStepPx = 24;

class PagingBenchPath : public NetworkPath
{
public:
    using NetworkPath::NetworkPath;
};

// The floor: a window that fills itself and asks for one frame per wheel event.
class PagingBenchBare : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0xF4, 0xF1, 0xEA)); }
    void wheelEvent(QWheelEvent *event) override
    {
        update();
        event->accept();
    }
};

void pagingBenchWrite(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text);
}

// Six meetings a day over ten weeks around today.
void pagingBenchCalendar(const QString &root)
{
    const QString folder = root + QStringLiteral("/bench@example.com/work/");
    pagingBenchWrite(folder + QStringLiteral("displayname"), "Work\n");
    pagingBenchWrite(folder + QStringLiteral("color"), "#0A84FFFF\n");
    const QDate today = QDate::currentDate();
    int n = 0;
    for (int d = -35; d < 35; ++d) {
        for (int k = 0; k < 6; ++k, ++n) {
            const QDateTime start(today.addDays(d), QTime(8 + k * 2, (k % 2) * 30));
            const auto stamp = [](const QDateTime &t) {
                return t.toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
            };
            pagingBenchWrite(
                folder + QStringLiteral("e%1.ics").arg(n),
                (QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT"
                                "\r\nUID:e%1\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:%2\r\nDTEND:%3"
                                "\r\nSUMMARY:Meeting %1\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                     .arg(n)
                     .arg(stamp(start), stamp(start.addSecs(45 * 60))))
                    .toUtf8());
        }
    }
}

void pagingBenchWheel(QWidget *window, Qt::ScrollPhase phase, QPoint pixels, ulong ms)
{
    const QPointF at(window->width() / 2.0, window->height() / 2.0);
    QWheelEvent event(at, window->mapToGlobal(at), pixels, pixels * 4, Qt::NoButton, Qt::NoModifier, phase,
                      false);
    event.setTimestamp(ms);
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

struct PagingBenchGesture
{
    double frames = 0;
    double late = 0;
    double worst = 0;
    double refresh = 0;
};

QJsonObject pagingBenchLastLine()
{
    QFile file(MotionMeter::dir() + QStringLiteral("/motion.jsonl"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    return QJsonDocument::fromJson(lines.last()).object();
}

// One swipe along `axis` over `window`, 8 ms between events, then the bench's finish. `floor`: the
// window is the bare one, which no trackpad bridge hears: the meter is driven here, as the bridge does.
PagingBenchGesture pagingBenchSwipe(QWidget *window, Qt::Orientation axis, bool floor, ulong &clock)
{
    MotionMeter &meter = MotionMeter::shared();
    const QPoint step =
        axis == Qt::Horizontal ? QPoint(-pagingBenchStepPx, 0) : QPoint(0, -pagingBenchStepPx);
    if (floor) meter.begin(QStringLiteral("floor"), window);
    for (int i = 0; i < pagingBenchEvents; ++i) {
        const Qt::ScrollPhase phase = i == 0                       ? Qt::ScrollBegin
                                      : i == pagingBenchEvents - 1 ? Qt::ScrollEnd
                                                                   : Qt::ScrollUpdate;
        clock += pagingBenchStepMs;
        pagingBenchWheel(window, phase, phase == Qt::ScrollEnd ? QPoint() : step, clock);
        if (floor && phase != Qt::ScrollEnd) meter.moved(double(i + 1) * step.x() + double(i + 1) * step.y());
        benchrun::runUntil(pagingBenchStepMs);
    }
    if (floor) meter.lifted();
    benchrun::runUntil(5000, [&] { return !meter.measuring(); });
    // The page settles; the next gesture starts from rest.
    benchrun::runUntil(700);
    const QJsonObject line = pagingBenchLastLine();
    return {line.value(QStringLiteral("frames")).toDouble(), line.value(QStringLiteral("late")).toDouble(),
            line.value(QStringLiteral("worst_ms")).toDouble(),
            line.value(QStringLiteral("refresh_ms")).toDouble()};
}

struct PagingBenchSeries
{
    std::vector<double> frames, late, worst, refresh;
    void add(const PagingBenchGesture &g)
    {
        frames.push_back(g.frames);
        late.push_back(g.late);
        worst.push_back(g.worst);
        refresh.push_back(g.refresh);
    }
};

void pagingBenchPrint(const char *name, const PagingBenchSeries &s, const PagingBenchSeries &floor)
{
    const double worst = benchrun::median(s.worst), floorWorst = benchrun::median(floor.worst);
    std::printf(
        "%-11s frames %5.1f  late %4.1f  worst_ms %6.1f   floor: frames %5.1f  late %4.1f  worst_ms %6.1f"
        "   worst %.2fx floor\n",
        name, benchrun::median(s.frames), benchrun::median(s.late), worst, benchrun::median(floor.frames),
        benchrun::median(floor.late), floorWorst, floorWorst > 0 ? worst / floorWorst : 0.0);
}

void pagingBenchShow(QWidget &w)
{
    w.resize(1280, 800);
    w.move(0, 0);
    w.show();
    w.raise();
    benchrun::runUntil(500);
}
} // namespace

int main(int argc, char **argv)
{
    benchrun::enterSession(argc, argv, TESSEL_X_SESSION);
    QTemporaryDir home;
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QString::fromLatin1(name)).toUtf8());
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("QT_QPA_PLATFORM");
    QApplication app(argc, argv);
    Defaults::reopenAll();
    Defaults::standard().setValue(QString::fromLatin1(MotionMeter::switchKey), true);
    MotionMeter::shared();
    pagingBenchCalendar(EventStore::mainRoot());

    CloudFill cloud;
    CalendarStore::Setup setup;
    setup.cloud = &cloud;
    auto *path = new PagingBenchPath;
    setup.network = path;
    CalendarStore store(setup);
    path->setParent(&store);
    benchrun::runUntil(60000, [&] { return store.loaded(); });
    benchrun::runUntil(1500);

    const QString platform = QGuiApplication::platformName();
    const bool vsync = platform.startsWith(QLatin1String("wayland"));
    QScreen *screen = QGuiApplication::primaryScreen();
    std::printf(
        "bench_paging (build %s): %s display %s, %.0f Hz reported; %lld events loaded; %d gestures of %d "
        "wheel events %d ms apart; medians\n",
        TESSEL_BUILD_TYPE, qPrintable(platform), qgetenv("DISPLAY").constData(),
        screen ? screen->refreshRate() : 0.0, qlonglong(store.occurrences().size()), pagingBenchGestures,
        pagingBenchEvents, pagingBenchStepMs);
    std::printf("frame source: %s\n",
                vsync ? "vsync (the compositor's frame callbacks)"
                      : "timer (posted update requests; no vertical sync on this display)");

    ulong clock = 1000;
    PagingBenchSeries week, weekFloor, board, boardFloor;
    double refresh = 0;
    {
        LandscapeGrid grid(
            store, QDate::currentDate(), {}, {}, {}, [](const QDate &) {}, 7, 2, false, true);
        PagingBenchBare bare;
        pagingBenchShow(grid);
        pagingBenchShow(bare);
        for (int i = -1; i < pagingBenchGestures; ++i) {
            grid.raise();
            const PagingBenchGesture g = pagingBenchSwipe(&grid, Qt::Horizontal, false, clock);
            bare.raise();
            const PagingBenchGesture f = pagingBenchSwipe(&bare, Qt::Horizontal, true, clock);
            if (i < 0) continue; // the first pair warms up
            week.add(g);
            weekFloor.add(f);
            refresh = g.refresh;
        }
    }
    {
        QDate key = QDate::currentDate();
        key = QDate(key.year(), key.month(), 1);
        SlidePager pager(Qt::Vertical, key, [&store](QDate k, int offset) -> QWidget * {
            return new MonthBoard(store, k.addMonths(offset), 2, {}, {}, std::nullopt, false);
        });
        pager.onStep = [&](int s) {
            key = key.addMonths(s);
            pager.setKey(key);
        };
        PagingBenchBare bare;
        pagingBenchShow(pager);
        pagingBenchShow(bare);
        for (int i = -1; i < pagingBenchGestures; ++i) {
            pager.raise();
            const PagingBenchGesture g = pagingBenchSwipe(&pager, Qt::Vertical, false, clock);
            bare.raise();
            const PagingBenchGesture f = pagingBenchSwipe(&bare, Qt::Vertical, true, clock);
            if (i < 0) continue;
            board.add(g);
            boardFloor.add(f);
        }
    }
    std::printf("refresh_ms %.2f (late: an interval over %.2f ms)\n", refresh,
                refresh * MotionMeter::lateFactor);
    pagingBenchPrint("week grid", week, weekFloor);
    pagingBenchPrint("month board", board, boardFloor);
    if (week.frames.empty() || benchrun::median(week.frames) == 0 || benchrun::median(board.frames) == 0) {
        std::fprintf(stderr, "bench_paging: a gesture was not measured\n");
        return 1;
    }
    return 0;
}
