// The settings window's time from `show()` to its first paint on an X display (Xvfb): the first
// show of a process, which builds the window and its General page, and a show of the window again
// after it was closed, which builds the page anew. Each is set beside a floor measured the same way
// in the same run: a bare window of the same size with nothing in it. The first show runs in a fresh
// process each time (five each, interleaved), the reopenings nine times in each of those processes;
// medians, and the ratio to the floor.
// Without DISPLAY it runs itself under tests/support/x-session.
#include "BenchRun.h"
#include "menubar/settings/SettingsRoot.h"
#include "menubar/settings/SettingsWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

using namespace tessel::menubar;

namespace {
constexpr int settingsBenchProcesses = 5;
constexpr int settingsBenchReopenings = 9;
constexpr int settingsBenchLimitMs = 20000;

// Notes the first paint a window receives, timed from a timer started before its `show`.
class SettingsBenchPaintWatch : public QObject
{
public:
    // Watches the window; `since` was started before the window was asked to show.
    void watch(QWidget *window, const QElapsedTimer &since)
    {
        m_since = since;
        m_painted = false;
        window->installEventFilter(this);
    }
    // Milliseconds from the start to the first paint, or -1 when none came in time.
    double wait()
    {
        benchrun::runUntil(settingsBenchLimitMs, [this] { return m_painted; });
        return m_painted ? m_ms : -1;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            m_ms = double(m_since.nsecsElapsed()) / 1e6;
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    QElapsedTimer m_since;
    bool m_painted = false;
    double m_ms = 0;
};

// One process: the first show, then the reopenings; prints "first <ms>" and "again <ms>".
int settingsBenchChild(int argc, char **argv, bool floor)
{
    QTemporaryDir home;
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QString::fromLatin1(name)).toUtf8());
    qputenv("HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    SettingsBenchPaintWatch watch;
    QWidget bare;
    bare.resize(SettingsWindow::defaultWidth, SettingsWindow::defaultHeight);
    // Shows the window (the settings window is made by its first show) and waits for its first paint.
    const auto showAndPaint = [&] {
        QElapsedTimer since;
        since.start();
        if (floor)
            bare.show();
        else
            SettingsWindow::shared().show(std::nullopt);
        QWidget *window = floor ? &bare : SettingsWindow::shared().window();
        watch.watch(window, since);
        const double ms = watch.wait();
        window->close();
        QApplication::processEvents();
        return ms;
    };
    std::printf("first %.3f\n", showAndPaint());
    std::vector<double> again;
    for (int i = 0; i < settingsBenchReopenings; ++i)
        again.push_back(showAndPaint());
    std::printf("again %.3f\n", benchrun::median(again));
    return 0;
}

struct SettingsBenchRun
{
    double first = -1;
    double again = -1;
};

SettingsBenchRun settingsBenchRunChild(const char *self, const char *mode)
{
    const QByteArray output =
        benchrun::runChild(QString::fromLocal8Bit(self), {QString::fromLatin1(mode)}, 60000)
            .value_or(QByteArray());
    SettingsBenchRun run;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("first ")) run.first = line.mid(6).toDouble();
        if (line.startsWith("again ")) run.again = line.mid(6).toDouble();
    }
    return run;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--settings") == 0 || std::strcmp(argv[1], "--floor") == 0))
        return settingsBenchChild(argc, argv, std::strcmp(argv[1], "--floor") == 0);
    benchrun::enterSession(argc, argv, TESSEL_X_SESSION);
    QCoreApplication app(argc, argv);
    std::vector<double> first, again, floorFirst, floorAgain;
    for (int i = 0; i < settingsBenchProcesses; ++i) {
        const SettingsBenchRun settings = settingsBenchRunChild(argv[0], "--settings");
        const SettingsBenchRun floor = settingsBenchRunChild(argv[0], "--floor");
        if (settings.first < 0 || floor.first < 0) {
            std::fprintf(stderr, "bench_settings: a window was never painted\n");
            return 1;
        }
        first.push_back(settings.first);
        again.push_back(settings.again);
        floorFirst.push_back(floor.first);
        floorAgain.push_back(floor.again);
    }
    const double f = benchrun::median(first), ff = benchrun::median(floorFirst);
    const double a = benchrun::median(again), fa = benchrun::median(floorAgain);
    std::printf("build: %s; X display %s; %d processes, %d reopenings each; medians\n", TESSEL_BUILD_TYPE,
                qgetenv("DISPLAY").constData(), settingsBenchProcesses, settingsBenchReopenings);
    std::printf("first show to first paint: %.1f ms; bare window (floor): %.1f ms; ratio %.2f\n", f, ff,
                ff > 0 ? f / ff : 0.0);
    std::printf("show again to first paint: %.1f ms; bare window (floor): %.1f ms; ratio %.2f\n", a, fa,
                fa > 0 ? a / fa : 0.0);
    return 0;
}
