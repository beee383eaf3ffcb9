// Prints what the event understanding costs a grid draw: `EventKinds::classify` plus
// `TravelMode::kind` over 500 occurrences (one week grid's worth, drawn in one 16 ms frame), and one
// `EventKindStore::resolve` walk over 200 occurrences the rules are sure of (nothing is asked; the
// answers are written back once). Each figure is the median of seven rounds. The floor, measured in
// the same run, is the least any rule must do: lower-case each title and search text once. Settings
// live in a temporary folder; place lookups are off for the run.
#include "calendar/assistant/AddressSuggest.h"
#include "calendar/understanding/EventKindStore.h"
#include "calendar/understanding/EventKinds.h"
#include "calendar/understanding/TravelMode.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tessel::calendar;

namespace {

constexpr int kindsRounds = 7;
constexpr double kindsFrameMs = 16.0;

QList<Occurrence> kindsWeek(int count, bool sure)
{
    static const char *const titles[] = {"Pay rent",
                                         "Prep: board slides",
                                         "Design review",
                                         "Coffee with Sam",
                                         "Mom's Birthday",
                                         "Focus block",
                                         "Home",
                                         "Call back the bank",
                                         "Quarterly forum",
                                         "Gym"};
    static const char *const places[] = {"",       "Starbucks",           "12 Main Street", "Zoom Room 4",
                                         "Online", "Riverside Park, Oslo"};
    QList<Occurrence> out;
    const QDateTime monday(QDate(2026, 3, 2), QTime(8, 0), QTimeZone::utc());
    for (int i = 0; i < count; ++i) {
        Occurrence o;
        o.eventID = QStringLiteral("e%1").arg(i);
        o.id = o.eventID + QStringLiteral("|1");
        o.title = QString::fromLatin1(titles[i % 10]);
        o.haystack =
            (o.title + (i % 7 == 0 ? QStringLiteral(" https://meet.google.com/abc") : QString())).toLower();
        o.start = monday.addSecs(qint64(i % 7) * 86400 + (i % 12) * 1800);
        o.end = o.start.addSecs(900 * (1 + i % 4));
        o.calendarTitle = i % 9 == 0 ? QStringLiteral("My Reminders") : QStringLiteral("Work");
        if (const char *place = places[i % 6]; *place) o.location = QString::fromLatin1(place);
        o.guests = sure ? 2 : i % 3;
        out << o;
    }
    return out;
}

double kindsMedianMs(const std::function<void()> &work)
{
    work(); // warm-up
    std::vector<double> times;
    for (int r = 0; r < kindsRounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The floor: each title and search text lower-cased once; returns the characters seen.
qsizetype kindsFloor(const QList<Occurrence> &occurrences)
{
    qsizetype folded = 0;
    for (const Occurrence &o : occurrences)
        folded += o.title.toLower().size() + o.haystack.toLower().size();
    return folded;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + QStringLiteral("/state")).toUtf8());
    qputenv("TESSEL_PLACES_URL", "off");
    QCoreApplication app(argc, argv);
    std::printf("bench_event_kinds (%s build)\n", TESSEL_BUILD_TYPE);

    const QList<Occurrence> week = kindsWeek(500, false);
    int meetings = 0;
    int calls = 0;
    const double grid = kindsMedianMs([&] {
        meetings = 0;
        calls = 0;
        for (const Occurrence &o : week) {
            if (EventKinds::classify(o).kind == EventKind::meeting) ++meetings;
            if (TravelMode::shared().kind(o) == TravelMode::Kind::call) ++calls;
        }
    });
    qsizetype folded = 0;
    const double floor = kindsMedianMs([&] { folded = kindsFloor(week); });
    std::printf("500 occurrences: classify + travel kind %8.3f ms  (%d meetings, %d calls)\n", grid, meetings,
                calls);
    std::printf("500 occurrences: floor (lower-case title and text) %8.3f ms  (%lld characters)\n", floor,
                static_cast<long long>(folded));
    std::printf("500 occurrences: ratio %8.1f x; %5.1f %% of a %.0f ms frame\n", grid / floor,
                100.0 * grid / kindsFrameMs, kindsFrameMs);

    const QList<Occurrence> sure = kindsWeek(200, true);
    const tessel::NimbrelAI &client = AddressSuggest::client();
    const double walk = kindsMedianMs([&] { EventKindStore::shared().resolve(sure, client); });
    const double sureFloor = kindsMedianMs([&] { folded = kindsFloor(sure); });
    std::printf("200 sure occurrences: resolve %8.3f ms  (%lld asked)\n", walk,
                static_cast<long long>(EventKindStore::shared().asked().size()));
    std::printf("200 sure occurrences: floor (lower-case title and text) %8.3f ms\n", sureFloor);
    std::printf("200 sure occurrences: ratio %8.1f x\n", walk / sureFloor);
    return 0;
}
