// Launch figures of the tray application, measured in one process with the real delegate:
//   process start -> tray icon drawn by the clock, and -> main window painted;
//   tray click (the delegate's toggle) -> panel painted, over several openings.
// Runs offscreen unless a display is given; HOME and the XDG folders point at a temporary folder.
#include "menubar/clock/MenuBarClock.h"
#include "menubar/panel/PanelView.h"
#include "menubar/shell/AppDelegate.h"
#include "menubar/shell/MainView.h"
#include "menubar/shell/MainWindow.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {
// Seconds from this process's start (as the kernel recorded it) to now.
double benchSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // Field 22 of the record is the start time in clock ticks since boot; after the command name the
    // list starts at field 3.
    const double started = fields.value(22 - 3).toDouble() / double(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9 - started;
}

// Calls `done` once, at the first paint of the watched widget.
class BenchFirstPaint : public QObject
{
public:
    BenchFirstPaint(QObject *watched, std::function<void()> done) : m_done(std::move(done))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_done) {
            auto done = std::move(m_done);
            m_done = nullptr;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, [done] { done(); });
        }
        return false;
    }

private:
    std::function<void()> m_done;
};

double benchMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    using namespace tessel::menubar;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QString::fromLatin1(name)).toUtf8());
    tessel::Defaults::reopenAll();

    QApplication app(argc, argv);
    const double atMain = benchSinceProcessStart();
    double trayDrawn = -1;
    double windowPainted = -1;
    std::vector<double> panelTimes;
    constexpr int panelOpenings = 15;

    auto delegate = std::make_unique<AppDelegate>();
    QObject::connect(&MenuBarClock::shared(), &MenuBarClock::drawn, &app, [&] {
        if (trayDrawn < 0) trayDrawn = benchSinceProcessStart();
    });
    std::unique_ptr<BenchFirstPaint> windowWatch;
    QObject::connect(delegate.get(), &AppDelegate::mainWindowShown, &app, [&] {
        if (windowWatch || !delegate->window()) return;
        windowWatch = std::make_unique<BenchFirstPaint>(delegate->window()->mainView(), [&] {
            windowPainted = benchSinceProcessStart();
            // Then the panel, several times.
            auto openOnce = std::make_shared<std::function<void()>>();
            *openOnce = [&, openOnce] {
                if (int(panelTimes.size()) == panelOpenings) {
                    app.quit();
                    return;
                }
                delegate->closePanel();
                QElapsedTimer clock;
                clock.start();
                auto watch = std::make_shared<std::unique_ptr<BenchFirstPaint>>();
                delegate->togglePanel();
                *watch =
                    std::make_unique<BenchFirstPaint>(delegate->panelView(), [&, clock, watch, openOnce] {
                        panelTimes.push_back(clock.nsecsElapsed() / 1e6);
                        QTimer::singleShot(20, *openOnce);
                    });
            };
            QTimer::singleShot(50, *openOnce);
        });
    });
    delegate->applicationWillFinishLaunching();
    QTimer::singleShot(0, delegate.get(), &AppDelegate::applicationDidFinishLaunching);
    QTimer::singleShot(20000, &app, [&] { app.quit(); });
    app.exec();
    delegate.reset();

    std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("process start -> main():              %8.1f ms\n", atMain * 1000);
    std::printf("process start -> tray icon drawn:     %8.1f ms\n", trayDrawn * 1000);
    std::printf("process start -> main window painted: %8.1f ms\n", windowPainted * 1000);
    std::printf("tray click -> panel painted (median of %zu): %6.2f ms (min %.2f, max %.2f)\n",
                panelTimes.size(), benchMedian(panelTimes),
                panelTimes.empty() ? 0 : *std::min_element(panelTimes.begin(), panelTimes.end()),
                panelTimes.empty() ? 0 : *std::max_element(panelTimes.begin(), panelTimes.end()));
    return trayDrawn > 0 && windowPainted > 0 && !panelTimes.empty() ? 0 : 1;
}
