// Prints how long the calendar window takes to change its colour theme over the fixture calendar: the
// stored "theme.id" changes, the root view is built again and the window is painted once, the median
// of nine runs, beside the floor of painting the same window without a change in the same run.
#include "calendar/home/HomeView.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/FixtureCalendar.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessel;
using namespace tessel::calendar;

namespace {
double benchWindowMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double benchWindowMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    QApplication app(argc, argv);
    FixtureCalendar::overrideOn(true);
    HomeView::install();
    TesselCalendarWindow window;
    window.resize(1180, 820);
    window.show();
    QCoreApplication::processEvents();
    const QStringList themes{QStringLiteral("midnight"), QStringLiteral("classic")};
    constexpr int runs = 9;
    std::vector<double> change, floor;
    for (int i = 0; i < runs; ++i) {
        floor.push_back(benchWindowMs([&] { window.grab(); }));
        change.push_back(benchWindowMs([&] {
            Defaults::standard().setValue(QLatin1String(TesselTheme::key), themes[i % 2]);
            window.grab();
        }));
        QCoreApplication::processEvents(); // the old root goes
    }
    const double changed = benchWindowMedian(change), painted = benchWindowMedian(floor);
    std::printf("build: %s; fixture calendar: %lld occurrences, %d calendars; median of %d runs\n",
                TESSEL_BUILD_TYPE, static_cast<long long>(window.store().occurrences().size()),
                int(window.store().calendars().size()), runs);
    std::printf("theme change (rebuild and one paint): %.2f ms; paint alone (floor): %.2f ms; ratio %.2f\n",
                changed, painted, painted > 0 ? changed / painted : 0.0);
    std::printf("root builds: %d\n", window.rootBuilds());
    return 0;
}
