// Prints what building the home view's calendar-set menu costs with nine saved sets: the rows with the
// desktop's Alt+digit bindings read live (GNOME's keybinding schemas through GIO, KDE's shortcut file),
// beside the same rows with the held digits handed in (its floor), and the live read alone. Medians of
// nine runs of 200 builds each, offscreen, over one calendar.
#include "calendar/home/HomeMenus.h"
#include "calendar/home/HomeState.h"
#include "calendar/home/SystemHotkeys.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/model/CalendarSets.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/EventStore.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tessel;
using namespace tessel::calendar;

namespace {
constexpr int benchMenuRuns = 9;
constexpr int benchMenuBuilds = 200;
constexpr int benchMenuSets = 9;

double benchMenuMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Microseconds per call of `work`, over one run of `benchMenuBuilds` calls.
double benchMenuMicros(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < benchMenuBuilds; ++i)
        work();
    return double(timer.nsecsElapsed()) / 1e3 / benchMenuBuilds;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("build: %s\n", TESSEL_BUILD_TYPE);
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
    Defaults::reopenAll();
    // One calendar with one event, so the store has something to load.
    const QString calendar = EventStore::mainRoot() + QStringLiteral("/bench@example.com/work");
    QDir().mkpath(calendar);
    QFile event(calendar + QStringLiteral("/menu.ics"));
    if (event.open(QIODevice::WriteOnly))
        event.write(
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\nUID:menu@bench\r\n"
            "DTSTAMP:20260101T000000Z\r\nDTSTART:20260101T090000Z\r\nDTEND:20260101T100000Z\r\n"
            "SUMMARY:Menu\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    event.close();
    CalendarStore store;
    QElapsedTimer waited;
    waited.start();
    while (!store.loaded() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!store.loaded()) {
        std::printf("set menu: NOT MEASURED (the store did not load)\n");
        return 1;
    }
    QList<CalendarSet> sets;
    for (int i = 0; i < benchMenuSets; ++i)
        sets.append({QStringLiteral("set-%1").arg(i), QStringLiteral("Set %1").arg(i + 1), {}});
    CalendarSets::setSaved(sets);
    InviteStore invites(QStringList{QString::fromLatin1(InviteStore::fixturesSwitch)});
    HomeState state(store, &invites);
    state.setSets(CalendarSets::saved());
    const HomeMenus menus(state);
    const QSet<int> taken = SystemHotkeys::takenControlDigits();
    qsizetype rows = 0;
    for (const CMItem::Section &section : menus.setMenuItems(taken))
        rows += section.size();
    std::vector<double> live, handed, read;
    for (int run = 0; run < benchMenuRuns; ++run) {
        live.push_back(benchMenuMicros([&] { (void)menus.setMenuItems(); }));
        handed.push_back(benchMenuMicros([&] { (void)menus.setMenuItems(taken); }));
        read.push_back(benchMenuMicros([&] { (void)SystemHotkeys::takenControlDigits(); }));
    }
    const double withRead = benchMenuMedian(live), floor = benchMenuMedian(handed),
                 alone = benchMenuMedian(read);
    std::printf("set menu of %d sets (%lld rows, %lld digits held by the desktop):\n", benchMenuSets,
                static_cast<long long>(rows), static_cast<long long>(taken.size()));
    std::printf(
        "  build with the hot-key read: %.1f us; with the digits handed in (floor): %.1f us; ratio %.2f\n",
        withRead, floor, floor > 0 ? withRead / floor : 0.0);
    std::printf("  the hot-key read alone: %.1f us\n", alone);
    CalendarSets::setSaved({});
    return 0;
}
