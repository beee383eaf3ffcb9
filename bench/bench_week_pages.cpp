// Prints what paging the week costs in the calendar window as a person pages it: the home view at
// 1366x768 on an X display (Xvfb), the pointer resting over the grid, the arrow keys pressed one page
// at a time (ten pages forward and ten back, after one each way to warm up), each page left to come
// to rest and then a further 0.8 s of quiet before the next key. Per page: the time from the key to
// the end of the first frame painted after it (the first frame of the page's slide), the main
// thread's CPU time from the key to the end of the quiet, and the longest main-loop turn. Medians
// over the pages, for the 10,000-event tree of bench/BenchVdir.h and for a 100-event tree in the same
// run; the 100-event figures are the floor of the 10,000-event ones. Then the 10,000-event tree again
// beside every odd calendar file a subscription, a sync tool or an invitation can leave (rules that
// repeat every second, a billion times or by every BY part of a week, every minute; 2,000 all-day
// events on one day; 300 and 2,000 copies of one meeting at one hour), against the tree alone as its
// floor. Also the resident memory with the window open on 10,000 events, before and after paging, how
// many frames a page painted with the CPU time they took, the CPU time of a wait as long as a page's
// with no key pressed (the program's idle work), and the CPU per page less that. Without DISPLAY it
// runs itself under tests/support/x-session.
#include "BenchRun.h"
#include "BenchVdir.h"
#include "calendar/grids/LandscapeGrid.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/WideLayout.h"
#include "calendar/home/WideMain.h"
#include "calendar/paging/SlideBox.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CloudFill.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/NetworkPath.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace tessel;
using namespace tessel::calendar;

namespace {
using benchrun::median;
using benchrun::residentKiB;
using benchrun::runUntil;

constexpr int benchPages = 10;
constexpr int benchQuietMs = 800;

class BenchPath : public NetworkPath
{
public:
    using NetworkPath::NetworkPath;
};

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Notes the end of the first frame painted after `arm`, how many frames were painted since and the
// main thread's CPU time they took: the window's update requests are run here, inside the filter, so
// their ends are known.
class FrameWatch : public QObject
{
public:
    explicit FrameWatch(QWidget *window) : m_window(window) { window->installEventFilter(this); }
    void arm(const QElapsedTimer *since)
    {
        m_since = since;
        m_ms = -1;
        m_frames = 0;
        m_cpu = 0;
    }
    [[nodiscard]] double ms() const { return m_ms; }
    [[nodiscard]] int frames() const { return m_frames; }
    [[nodiscard]] double cpu() const { return m_cpu; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || event->type() != QEvent::UpdateRequest || !m_since) return false;
        const double cpu0 = threadCpuMs();
        watched->event(event);
        m_cpu += threadCpuMs() - cpu0;
        ++m_frames;
        if (m_ms < 0) m_ms = double(m_since->nsecsElapsed()) / 1e6;
        return true;
    }

private:
    QWidget *m_window;
    const QElapsedTimer *m_since = nullptr;
    double m_ms = -1;
    int m_frames = 0;
    double m_cpu = 0;
};

// The longest stretch the main loop spent between waking and waiting again.
class TurnWatch
{
public:
    TurnWatch()
    {
        QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance();
        QObject::connect(d, &QAbstractEventDispatcher::awake, d, [this] { m_turn.start(); });
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, d, [this] {
            if (m_turn.isValid()) m_longest = std::max(m_longest, double(m_turn.nsecsElapsed()) / 1e6);
            m_turn.invalidate();
        });
    }
    void reset() { m_longest = 0; }
    [[nodiscard]] double longest() const { return m_longest; }

private:
    QElapsedTimer m_turn;
    double m_longest = 0;
};

// 100 events: 20 weekly series and 80 one-offs over the same two years as the big tree.
void writeSmallTree()
{
    const benchvdir::Tree tree;
    for (int c = 0; c < benchvdir::calendarCount; ++c)
        QDir().mkpath(QStringLiteral("%1/account%2@bench.example/cal%3").arg(tree.root).arg(c % 2).arg(c));
    for (int i = 0; i < 100; ++i) {
        if (i < 20)
            benchvdir::writeFile(tree.folderOf(i) + QStringLiteral("series-%1.ics").arg(i),
                                 benchvdir::series(i, tree.seriesStart(i)));
        else
            benchvdir::writeFile(
                tree.folderOf(i) + QStringLiteral("one-%1.ics").arg(i),
                benchvdir::oneOff(i, tree.base.addDays((i * 53) % 730 - 365).addSecs(1800 * (i % 20)),
                                  QStringLiteral("Meeting %1").arg(i)));
    }
}

// Every odd calendar file, around `today`, in calendars of their own beside the big tree.
void writeOddFiles(const QDate &today)
{
    const QString account = benchvdir::Tree().root + QStringLiteral("/odd@bench.example/");
    const auto write = [&](const QString &calendar, const QString &name, const QString &lines) {
        QDir().mkpath(account + calendar);
        benchvdir::writeFile(account + calendar + QLatin1Char('/') + name + QStringLiteral(".ics"),
                             QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n"
                                            "BEGIN:VEVENT\r\nUID:%1@odd\r\nDTSTAMP:20260101T000000Z\r\n%2"
                                            "END:VEVENT\r\nEND:VCALENDAR\r\n")
                                 .arg(name, lines));
    };
    const auto upTo = [](int count) {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out.append(QString::number(i));
        return out.join(QLatin1Char(','));
    };
    const QString since = benchvdir::stamp(QDateTime(today.addDays(-3), QTime(9, 0), QTimeZone::utc()));
    const QString yearAgo = benchvdir::stamp(QDateTime(today.addDays(-400), QTime(9, 0), QTimeZone::utc()));
    const QString rule = QStringLiteral("SUMMARY:Odd rule\r\nDTSTART:%1\r\nDURATION:%2\r\nRRULE:%3\r\n");
    write(QStringLiteral("odd"), QStringLiteral("secondly"),
          rule.arg(since, QStringLiteral("PT1S"), QStringLiteral("FREQ=SECONDLY")));
    write(QStringLiteral("odd"), QStringLiteral("secondly-counted"),
          rule.arg(yearAgo, QStringLiteral("PT1S"), QStringLiteral("FREQ=SECONDLY;COUNT=1000000000")));
    write(QStringLiteral("odd"), QStringLiteral("weekly-every-second"),
          rule.arg(since, QStringLiteral("PT1S"),
                   QStringLiteral("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR,SA,SU;BYHOUR=%1;BYMINUTE=%2;BYSECOND=%3")
                       .arg(upTo(24), upTo(60), upTo(60))));
    write(QStringLiteral("odd"), QStringLiteral("minutely"),
          rule.arg(since, QStringLiteral("PT1M"), QStringLiteral("FREQ=MINUTELY")));
    const QString day = today.addDays(2).toString(QStringLiteral("yyyyMMdd"));
    const QString dayAfter = today.addDays(3).toString(QStringLiteral("yyyyMMdd"));
    for (int i = 0; i < 2000; ++i)
        write(QStringLiteral("all-day"), QStringLiteral("day-%1").arg(i),
              QStringLiteral("SUMMARY:Holiday %1\r\nDTSTART;VALUE=DATE:%2\r\nDTEND;VALUE=DATE:%3\r\n")
                  .arg(QString::number(i), day, dayAfter));
    const QDateTime meeting(today.addDays(1), QTime(10, 0), QTimeZone::utc());
    for (const int copies : {300, 2000}) {
        for (int i = 0; i < copies; ++i)
            write(QStringLiteral("copies-%1").arg(copies), QStringLiteral("copy-%1-%2").arg(copies).arg(i),
                  QStringLiteral("SUMMARY:Design review %1\r\nDTSTART:%2\r\nDTEND:%3\r\n"
                                 "LOCATION:https://meet.example.com/abc-defg-hij\r\n"
                                 "ORGANIZER:mailto:lead@example.com\r\n"
                                 "ATTENDEE;PARTSTAT=NEEDS-ACTION:mailto:me@example.com\r\n")
                      .arg(QString::number(i), benchvdir::stamp(meeting),
                           benchvdir::stamp(meeting.addSecs(3600))));
    }
}

struct Figures
{
    qsizetype loaded = 0;
    double firstFrame = 0;
    double cpu = 0;
    double cpuWorst = 0;
    double turn = 0;
    double turnWorst = 0;
    double frames = 0;
    double frameCpu = 0;
    double idleCpu = 0;
    long residentOpen = 0;
    long residentPaged = 0;
};

enum class Home { small, large, largeAndOdd };

Figures run(Home kind)
{
    QTemporaryDir data;
    benchvdir::useFolders(data.path());
    if (kind == Home::small)
        writeSmallTree();
    else
        benchvdir::Tree().write();
    if (kind == Home::largeAndOdd) writeOddFiles(Clock::now().date());
    Figures out;
    CloudFill cloud;
    CalendarStore::Setup setup;
    setup.cloud = &cloud;
    auto *path = new BenchPath;
    setup.network = path;
    CalendarStore store(setup);
    path->setParent(&store);
    runUntil(120000, [&] { return store.loaded(); });
    out.loaded = store.occurrences().size();

    HomeView::setLaunchArgumentsForTests(QStringList{QStringLiteral("app"), QStringLiteral("-noTour")});
    Defaults::standard().setValue(QString::fromLatin1(HomeState::wideViewKey), QStringLiteral("week"));
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *home = new HomeView(store, &window);
    column->addWidget(home);
    window.resize(1366, 740);
    window.move(0, 0);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) std::printf("  (the window did not become active)\n");
    home->setFocus();
    QPointer<LandscapeGrid> grid;
    runUntil(60000, [&] {
        return (grid = home->wideLayout() ? home->wideLayout()->main()->grid() : nullptr) && grid->prepared();
    });
    runUntil(3000);
    // The pointer rests over the grid, as a person's does while paging with the keys.
    QCursor::setPos(window.mapToGlobal(QPoint(900, 450)));
    runUntil(500);
    out.residentOpen = residentKiB();

    FrameWatch frames(&window);
    TurnWatch turns;
    std::vector<double> first, cpu, turn, painted, paintCpu, wall;
    const auto page = [&](Qt::Key key, bool counted) {
        grid = home->wideLayout()->main()->grid();
        const QDate from = grid ? grid->page().firstDay : QDate();
        QElapsedTimer since;
        turns.reset();
        const double cpu0 = threadCpuMs();
        since.start();
        frames.arm(&since);
        QTest::keyClick(&window, key);
        runUntil(20000, [&] {
            grid = home->wideLayout()->main()->grid();
            return frames.ms() >= 0 && grid && grid->page().firstDay != from && !grid->paging().animating() &&
                   grid->paging().slideBox().x() == 0 && grid->prepared();
        });
        runUntil(benchQuietMs);
        const double used = threadCpuMs() - cpu0;
        if (!counted) return;
        wall.push_back(double(since.elapsed()));
        first.push_back(frames.ms());
        cpu.push_back(used);
        turn.push_back(turns.longest());
        painted.push_back(frames.frames());
        paintCpu.push_back(frames.cpu());
    };
    page(Qt::Key_Right, false);
    for (int i = 0; i < benchPages; ++i)
        page(Qt::Key_Right, true);
    page(Qt::Key_Left, false);
    for (int i = 0; i < benchPages; ++i)
        page(Qt::Key_Left, true);
    out.residentPaged = residentKiB();
    // The floor of the CPU per page: the same wait with no key pressed (the main loop's own work).
    const double idle0 = threadCpuMs();
    runUntil(int(median(wall)));
    out.idleCpu = threadCpuMs() - idle0;
    out.firstFrame = median(first);
    out.cpu = median(cpu);
    out.cpuWorst = *std::max_element(cpu.begin(), cpu.end());
    out.turn = median(turn);
    out.turnWorst = *std::max_element(turn.begin(), turn.end());
    out.frames = median(painted);
    out.frameCpu = median(paintCpu);
    HomeView::setLaunchArgumentsForTests(std::nullopt);
    return out;
}
} // namespace

int main(int argc, char **argv)
{
    benchrun::enterSession(argc, argv, TESSEL_X_SESSION);
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + QStringLiteral("/state")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
    qputenv("TZ", "Europe/Berlin");
    tzset();
    qunsetenv("QT_QPA_PLATFORM");
    QApplication app(argc, argv);
    const QDateTime now(QDate(2026, 3, 11), QTime(10, 20), QTimeZone("Europe/Berlin"));
    Clock::setForTests([now] { return now; });
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) < 0) load[0] = -1;
    std::printf("bench_week_pages (build %s): %s display %s, home view 1366x740, week; load average %.1f; "
                "%d pages each way, medians\n",
                TESSEL_BUILD_TYPE, qPrintable(QGuiApplication::platformName()),
                qgetenv("DISPLAY").constData(), load[0], benchPages);
    const Figures small = run(Home::small);
    const Figures big = run(Home::large);
    const Figures odd = run(Home::largeAndOdd);
    const auto line = [](const char *name, const Figures &f) {
        std::printf(
            "%-13s %6lld loaded  key -> first frame %7.2f ms  CPU per page %7.2f ms (worst %7.2f), "
            "%7.2f ms more than the same wait without a key (%6.2f ms)  longest turn %7.2f ms (worst %7.2f)  "
            "%3.0f frames painted in %6.2f ms of it\n",
            name, qlonglong(f.loaded), f.firstFrame, f.cpu, f.cpuWorst, f.cpu - f.idleCpu, f.idleCpu, f.turn,
            f.turnWorst, f.frames, f.frameCpu);
    };
    line("100 events", small);
    line("10000 events", big);
    line("10000 and odd", odd);
    const auto ratio = [](double value, double floor) { return floor > 0 ? value / floor : 0.0; };
    std::printf("key -> first frame, 10,000 against 100 events: %.2fx; CPU per page: %.2fx\n",
                ratio(big.firstFrame, small.firstFrame), ratio(big.cpu, small.cpu));
    std::printf("every odd file beside 10,000 events against the 10,000 alone: longest turn %.2fx (worst "
                "%.2fx), key -> first frame %.2fx, CPU per page %.2fx\n",
                ratio(odd.turn, big.turn), ratio(odd.turnWorst, big.turnWorst),
                ratio(odd.firstFrame, big.firstFrame), ratio(odd.cpu, big.cpu));
    std::printf("resident with the window open on 10,000 events: %.1f MB, after paging %.1f MB\n",
                double(big.residentOpen) / 1024.0, double(big.residentPaged) / 1024.0);
    Clock::setForTests({});
    return 0;
}
