// Prints what one scan of the duplicate finder costs: the pairing rules over 45 days of occurrences
// (`candidates`) plus rebuilding the offered pairs from them (`rebuild`), at 5, 20 and 50 look-alike
// occurrences a day. Then a whole scan (`scan`: the window, the rules and the rebuild) of 300 and 2,000
// copies of one invitation at 10:00 on one day, as a sync loop leaves them, beside 5 a day: with the
// pairs, the comparisons and the events shown twice it found, and the resident memory the process
// reached. Each figure is the median of seven rounds. The floor, measured in the same run, is the
// least any pairing must do: one pass that groups the occurrences by day and squashes each title
// once. Settings live in a temporary folder for the run.
#include "BenchRun.h"
#include "calendar/understanding/Duplicates.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

using namespace tessel::calendar;

namespace {

constexpr int rounds = 7;
constexpr int days = 45;

const QTimeZone benchZone(QByteArrayLiteral("Europe/Berlin"));
const QDateTime benchNow(QDate(2026, 3, 2), QTime(8, 0), benchZone);

// `perDay` occurrences on each of 45 days, all within a quarter hour of 9:00 and sharing title words,
// so most comparisons reach the title and place tests.
QList<Occurrence> lookAlikes(int perDay)
{
    static const char *const words[] = {"review", "forum", "budget", "planning", "sync", "roadmap", "hiring"};
    QList<Occurrence> out;
    for (int day = 0; day < days; ++day) {
        const QDate date = benchNow.date().addDays(day);
        for (int i = 0; i < perDay; ++i) {
            Occurrence o;
            o.eventID = QStringLiteral("e%1-%2").arg(day).arg(i);
            o.id = QStringLiteral("evt|c%1/").arg(i % 3) + o.eventID;
            o.title = QStringLiteral("Atlas %1 %2 %3 meeting")
                          .arg(QLatin1String(words[i % 7]), QLatin1String(words[(i / 7) % 7]))
                          .arg(i);
            o.start = QDateTime(date, QTime(9, (i % 4) * 5), benchZone);
            o.end = o.start.addSecs(3600 + (i % 3) * 900);
            o.calendarID = QStringLiteral("c%1").arg(i % 3);
            o.calendarTitle = QStringLiteral("Calendar %1").arg(i % 3);
            if (i % 2 == 0) o.location = QStringLiteral("Room %1, North Tower").arg(i % 5);
            o.guests = i % 4;
            o.hasAttendees = o.guests > 0;
            out << o;
        }
    }
    return out;
}

// `count` copies of one invitation at 10:00 to 10:30 on the first day, each with an event id of its own.
QList<Occurrence> copies(int count)
{
    QList<Occurrence> out;
    for (int n = 0; n < count; ++n) {
        Occurrence o;
        o.eventID = QStringLiteral("copy-%1").arg(n);
        o.id = QStringLiteral("evt|c0/") + o.eventID;
        o.title = QStringLiteral("Weekly sync with the Lisbon office");
        o.start = QDateTime(benchNow.date(), QTime(10, 0), benchZone);
        o.end = o.start.addSecs(1800);
        o.calendarID = QStringLiteral("c0");
        o.calendarTitle = QStringLiteral("Calendar 0");
        o.guests = 6;
        o.hasAttendees = true;
        out << o;
    }
    return out;
}

// The floor of a list: group by day and squash each title once.
qsizetype floorOf(const QList<Occurrence> &items)
{
    std::map<QDate, QList<QString>> byDay;
    for (const Occurrence &o : items)
        byDay[o.start.toTimeZone(benchZone).date()].append(Duplicates::squash(o.title));
    return qsizetype(byDay.size());
}

double medianMs(const std::function<void()> &work)
{
    work(); // warm-up
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + QStringLiteral("/state")).toUtf8());
    QCoreApplication app(argc, argv);
    std::printf("bench_duplicates (%s build)\n", TESSEL_BUILD_TYPE);
    for (const int perDay : {5, 20, 50}) {
        const QList<Occurrence> items = lookAlikes(perDay);
        // The finder keeps the window's occurrences at a scan; every rebuild works from them.
        Duplicates finder;
        finder.scan(items, benchNow);
        const qsizetype pairs = finder.pairs().size();
        qsizetype candidates = 0;
        const double rules = medianMs([&] { candidates = Duplicates::candidates(items, benchZone).size(); });
        const double rebuild = medianMs([&] { finder.rebuild(); });
        const double scan = rules + rebuild;
        qsizetype squashed = 0;
        const double floor = medianMs([&] { squashed = floorOf(items); });
        std::printf("%2d a day, %5lld occurrences: candidates %8.2f ms + rebuild %8.2f ms = %8.2f ms  (%lld "
                    "candidates, %lld pairs)\n",
                    perDay, static_cast<long long>(items.size()), rules, rebuild, scan,
                    static_cast<long long>(candidates), static_cast<long long>(pairs));
        std::printf("%2d a day, floor (group by day, squash each title) %8.2f ms  (%lld days)\n", perDay,
                    floor, static_cast<long long>(squashed));
        std::printf("%2d a day, ratio %8.1f x\n", perDay, scan / floor);
    }
    // An ordinary calendar's whole scan, and the same with the copies on its first day.
    const QList<Occurrence> ordinary = lookAlikes(5);
    Duplicates plain;
    const double ordinaryScan = medianMs([&] { plain.scan(ordinary, benchNow); });
    std::printf("5 a day, %5lld occurrences: scan %8.2f ms  (%lld pairs, %lld compared)\n",
                static_cast<long long>(ordinary.size()), ordinaryScan,
                static_cast<long long>(plain.pairs().size()), static_cast<long long>(plain.compared()));
    for (const int count : {300, 2000}) {
        const QList<Occurrence> items = ordinary + copies(count);
        Duplicates finder;
        const double scan = medianMs([&] { finder.scan(items, benchNow); });
        const double floor = medianMs([&] { (void)floorOf(items); });
        std::printf("%4d copies at 10:00 beside 5 a day, %5lld occurrences: scan %8.2f ms  (%lld pairs, %lld "
                    "compared, %lld events shown more than once)\n",
                    count, static_cast<long long>(items.size()), scan,
                    static_cast<long long>(finder.pairs().size()), static_cast<long long>(finder.compared()),
                    static_cast<long long>(finder.shown().events));
        std::printf(
            "%4d copies, floor (group by day, squash each title) %8.2f ms, ratio %8.1f x; the ordinary "
            "scan alone %8.2f ms\n",
            count, floor, scan / floor, ordinaryScan);
    }
    std::printf("resident at most %ld KiB\n", benchrun::peakResidentKiB());
    return 0;
}
