// Prints what a calendar kept in one file costs the event store against the same events one file
// each: a fresh store's read of a week, two months and two years (the search's span), each the median
// of several runs, in processor time of all threads (the one file is read on one thread, the separate
// files on many, so wall time would compare the machine's cores, not the work). Two shapes:
//   - 1,000 weekly series;
//   - 3,000 mixed events, as an export or a subscription holds them: weekly series with EXDATEs and a
//     moved instance, daily series with a COUNT, and single events.
// The separate files are the floor; the ratio is the one file's cost over theirs, and both reads must
// answer the same instances.
//
//   bench_one_file [--runs N]
#include "BenchVdir.h"
#include "calendar/store/EventStore.h"
#include "platform/HeapTuning.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace tessel;
using namespace tessel::calendar;

namespace {

double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3) +
           (double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

const QString header = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n");
const QString footer = QStringLiteral("END:VCALENDAR\r\n");

QString local(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
}

// The VEVENTs of event `i` of a shape, without the calendar around them.
QString weekly(int i)
{
    const QDateTime start(QDate(2025, 6, 2).addDays(i % 7), QTime(8 + i % 9, (i % 2) * 30),
                          QTimeZone("Europe/Berlin"));
    return QStringLiteral("BEGIN:VEVENT\r\nUID:weekly-%1@bench\r\nDTSTAMP:20250101T000000Z\r\n"
                          "DTSTART;TZID=Europe/Berlin:%2\r\nDTEND;TZID=Europe/Berlin:%3\r\n"
                          "RRULE:FREQ=WEEKLY\r\nSUMMARY:Weekly %1\r\nEND:VEVENT\r\n")
        .arg(i)
        .arg(local(start), local(start.addSecs(1800)));
}

QString mixed(int i)
{
    const QDateTime start(QDate(2025, 6, 2).addDays(i % 400), QTime(7 + i % 11, (i % 4) * 15),
                          QTimeZone("Europe/Berlin"));
    switch (i % 3) {
    case 0: {
        QString exdates;
        for (int k = 3; k < 80; k += 9)
            exdates += QStringLiteral("EXDATE;TZID=Europe/Berlin:%1\r\n").arg(local(start.addDays(7 * k)));
        const QDateTime moved = start.addDays(7 * 5);
        return QStringLiteral("BEGIN:VEVENT\r\nUID:mixed-%1@bench\r\nDTSTAMP:20250101T000000Z\r\n"
                              "DTSTART;TZID=Europe/Berlin:%2\r\nDTEND;TZID=Europe/Berlin:%3\r\n"
                              "RRULE:FREQ=WEEKLY\r\n%4SUMMARY:Team %1\r\nEND:VEVENT\r\n"
                              "BEGIN:VEVENT\r\nUID:mixed-%1@bench\r\nDTSTAMP:20250101T000000Z\r\n"
                              "RECURRENCE-ID;TZID=Europe/Berlin:%5\r\nDTSTART;TZID=Europe/Berlin:%6\r\n"
                              "DTEND;TZID=Europe/Berlin:%7\r\nSUMMARY:Team %1 (moved)\r\nEND:VEVENT\r\n")
            .arg(i)
            .arg(local(start), local(start.addSecs(3600)), exdates, local(moved), local(moved.addSecs(7200)),
                 local(moved.addSecs(10800)));
    }
    case 1:
        return QStringLiteral("BEGIN:VEVENT\r\nUID:mixed-%1@bench\r\nDTSTAMP:20250101T000000Z\r\n"
                              "DTSTART;TZID=Europe/Berlin:%2\r\nDTEND;TZID=Europe/Berlin:%3\r\n"
                              "RRULE:FREQ=DAILY;COUNT=%4\r\nSUMMARY:Daily %1\r\nEND:VEVENT\r\n")
            .arg(i)
            .arg(local(start), local(start.addSecs(900)))
            .arg(10 + i % 200);
    default:
        return QStringLiteral("BEGIN:VEVENT\r\nUID:mixed-%1@bench\r\nDTSTAMP:20250101T000000Z\r\n"
                              "DTSTART;TZID=Europe/Berlin:%2\r\nDTEND;TZID=Europe/Berlin:%3\r\n"
                              "SUMMARY:Single %1\r\nEND:VEVENT\r\n")
            .arg(i)
            .arg(local(start), local(start.addSecs(2700)));
    }
}

// Writes `count` events of a shape under the store's main root: one file, or one file each.
void writeShape(const QString &calendar, int count, QString (*event)(int), bool oneFile)
{
    const QString folder = EventStore::mainRoot() + QStringLiteral("/bench@example.org/") + calendar;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    if (oneFile) {
        QString text = header;
        for (int i = 0; i < count; ++i)
            text += event(i);
        benchvdir::writeFile(folder + QStringLiteral("/all.ics"), text + footer);
        return;
    }
    for (int i = 0; i < count; ++i)
        benchvdir::writeFile(folder + QStringLiteral("/event-%1.ics").arg(i), header + event(i) + footer);
}

struct Figure
{
    double cpu = 0;
    qsizetype instances = 0;
};

// A fresh store's read of [from, to), `runs` times: the median processor time.
Figure readCost(const QDateTime &from, const QDateTime &to, int runs)
{
    std::vector<double> cpu;
    Figure out;
    for (int run = 0; run < runs; ++run) {
        EventStore store;
        const double before = cpuMs();
        out.instances = store.events(from, to).size();
        cpu.push_back(cpuMs() - before);
    }
    out.cpu = median(cpu);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    HeapTuning::apply();
    QCoreApplication app(argc, argv);
    QCommandLineParser args;
    args.addOption({QStringLiteral("runs"), QStringLiteral("Runs per figure."), QStringLiteral("n"),
                    QStringLiteral("5")});
    args.process(app);
    const int runs = std::max(1, args.value(QStringLiteral("runs")).toInt());

    QTemporaryDir dir;
    benchvdir::useFolders(dir.path());
    const QDateTime today(QDate(2026, 12, 17), QTime(0, 0));
    struct Window
    {
        const char *name;
        QDateTime from;
        QDateTime to;
    };
    const Window windows[] = {{"a week", today, today.addDays(7)},
                              {"two months", today.addDays(-30), today.addDays(30)},
                              {"two years", today.addYears(-1), today.addYears(1)}};
    struct Shape
    {
        const char *name;
        int count;
        QString (*event)(int);
    };
    const Shape shapes[] = {{"1,000 weekly series", 1000, weekly}, {"3,000 mixed events", 3000, mixed}};

    std::printf("build: %s; processor time of all threads, median of %d runs, a fresh store each\n",
                TESSEL_BUILD_TYPE, runs);
    bool same = true;
    for (const Shape &shape : shapes) {
        std::printf("%s:\n", shape.name);
        for (const Window &w : windows) {
            writeShape(QStringLiteral("shape"), shape.count, shape.event, false);
            const Figure apart = readCost(w.from, w.to, runs);
            writeShape(QStringLiteral("shape"), shape.count, shape.event, true);
            const Figure one = readCost(w.from, w.to, runs);
            same = same && apart.instances == one.instances;
            std::printf("  %-10s one file %8.1f ms, one file each (floor) %8.1f ms: %.2fx  "
                        "(%lld instances, %lld one file each)\n",
                        w.name, one.cpu, apart.cpu, apart.cpu > 0 ? one.cpu / apart.cpu : 0.0,
                        static_cast<long long>(one.instances), static_cast<long long>(apart.instances));
            std::fflush(stdout);
        }
    }
    if (!same) std::printf("FAIL: one file and one file each answered different instances\n");
    return same ? 0 : 1;
}
