// Prints how long an import of the other calendar application's settings holds the main thread: 50
// calendar sets (eight calendar names each, some of them not on this computer) and 200 templates,
// matched against a vdir of 40 calendars in 5 accounts. The import runs synchronously, so the whole
// call is the stall. Beside it, in the same run on the same files, the floor: reading the two files
// and parsing them (libplist, the JSON reader) with nothing applied; then the ratio. Medians of
// eleven runs, interleaved.
#include "BenchVdir.h"
#include "calendar/import/FantasticalImport.h"
#include "calendar/store/CalendarStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <plist/plist.h>
#include <vector>

using namespace tessel;
using namespace tessel::calendar;

namespace {
constexpr int importBenchCalendars = 40;
// The numbers of sets and templates also fix what importBenchFloor() counts: 50 + 200 = 250 items
// a run.
constexpr int importBenchSets = 50;
constexpr int importBenchTemplates = 200;
// An odd number, so the median is one measured run, the sixth of the eleven sorted times.
constexpr int importBenchRuns = 11;

// Takes the list by value, so sorting leaves the caller's times in run order. An empty list gives
// 0, and an even count gives the upper of the two middle values.
double importBenchMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// 40 calendars "Calendar 0" … "Calendar 39" in five accounts, one event each.
void importBenchVdir()
{
    const QString root = EventStore::mainRoot();
    const QDateTime start{QDate(2026, 1, 5), QTime(9, 0), QTimeZone("Europe/Berlin")};
    // The calendar number runs on across accounts, so every account gets eight calendars and no
    // display name occurs twice. The names must keep the form "Calendar N", because the seed
    // refers to calendars by that text.
    for (int c = 0; c < importBenchCalendars; ++c) {
        // The path ends in a slash because the file names below are appended to it directly.
        const QString folder =
            QStringLiteral("%1/account%2@bench.example/cal%3/").arg(root).arg(c % 5).arg(c);
        QDir().mkpath(folder);
        benchvdir::writeFile(folder + QStringLiteral("displayname"), QStringLiteral("Calendar %1\n").arg(c));
        benchvdir::writeFile(folder + QStringLiteral("event.ics"),
                             benchvdir::oneOff(c, start.addDays(c), QStringLiteral("Meeting %1").arg(c)));
    }
}

// The seed copy: the preference list (binary) and the templates file.
void importBenchSeed(const FantasticalImport::Source &source)
{
    // Setting an item in a dictionary or appending it to an array hands the node to its parent.
    // The finished tree therefore belongs to root, and the single plist_free(root) below releases
    // all of it; freeing a child as well would free it twice.
    plist_t root = plist_new_dict();
    plist_t sets = plist_new_array();
    for (int s = 0; s < importBenchSets; ++s) {
        plist_t calendars = plist_new_dict();
        // Steps of 5 from k = 0 to 7 stay below 45, so the eight numbers in a set differ and no
        // key overwrites another. Set 0 names calendars 0, 5 and so on to 35, all present; set 2
        // names 6, 11 and so on to 41, and 41 is absent. No set has more than one absent calendar.
        for (int k = 0; k < 8; ++k) {
            // Names up to "Calendar 44": those from 40 on are not on this computer.
            const int c = (s * 3 + k * 5) % 45;
            plist_t fallback = plist_new_dict();
            plist_dict_set_item(fallback, "string",
                                plist_new_string(QStringLiteral("Calendar %1").arg(c).toUtf8().constData()));
            plist_t entry = plist_new_dict();
            plist_dict_set_item(entry, "fallbackIdentifier", fallback);
            plist_dict_set_item(calendars, QStringLiteral("key-%1").arg(c).toUtf8().constData(), entry);
        }
        plist_t set = plist_new_dict();
        plist_dict_set_item(set, "name",
                            plist_new_string(QStringLiteral("Set %1").arg(s).toUtf8().constData()));
        plist_dict_set_item(set, "identifier",
                            plist_new_string(QStringLiteral("SET-%1").arg(s).toUtf8().constData()));
        plist_dict_set_item(set, "calendars", calendars);
        plist_array_append_item(sets, set);
    }
    plist_dict_set_item(root, "CalendarSets", sets);
    // Must match the identifier of a set written above; SET-0 is the first.
    plist_dict_set_item(root, "SelectedCalendarSet", plist_new_string("SET-0"));
    plist_dict_set_item(root, "FirstWeekday", plist_new_uint(2));
    // Refers to a key inside the sets, not to a name: set 1 is the first to hold key-3, with
    // "Calendar 3" as its fallback.
    plist_dict_set_item(root, "DefaultCalendarID", plist_new_string("key-3"));
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    // Both seed files lie in this folder, so it has to exist before either is opened for writing.
    QDir().mkpath(FantasticalImport::seedFolder());
    QFile list(source.preferences);
    // The length is passed along because a binary list can contain zero bytes, which would end a
    // plain C string early.
    if (list.open(QIODevice::WriteOnly)) list.write(bytes, length);
    plist_to_bin_free(bytes);
    plist_free(root);

    QJsonArray templates;
    for (int t = 0; t < importBenchTemplates; ++t) {
        // The doubled backslashes leave the iCalendar escapes for a comma and a line break in the
        // text, so the description stays on one line of the file and its reader has to unescape
        // it.
        const QString ics =
            QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:Template %1\r\n"
                           "DTSTART;TZID=Europe/Berlin:20260302T%2\r\n"
                           "DTEND;TZID=Europe/Berlin:20260302T1700\r\nLOCATION:Room %3\r\n"
                           "DESCRIPTION:Notes\\, line one\\nline two\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                .arg(t)
                .arg(QStringLiteral("%1%2")
                         .arg(8 + t % 8, 2, 10, QLatin1Char('0'))
                         .arg(t % 60, 2, 10, QLatin1Char('0')))
                .arg(t % 30);
        // Template t names calendar t % 40, so each of the 40 calendars gets five templates and,
        // unlike in the sets, none is absent. The "tkey-" identifiers match no key in the sets,
        // which leaves the fallback name as the link to a calendar.
        templates.append(
            QJsonObject{{QStringLiteral("calendarData"), ics},
                        {QStringLiteral("fallbackIdentifier"),
                         QJsonObject{{QStringLiteral("string"), QStringLiteral("Calendar %1").arg(t % 40)}}},
                        {QStringLiteral("calendarIdentifier"), QStringLiteral("tkey-%1").arg(t)}});
    }
    // The templates path is dereferenced unchecked here and in importBenchFloor(), so the source
    // must carry one; main() sets it.
    QFile file(*source.templates);
    if (file.open(QIODevice::WriteOnly)) file.write(QJsonDocument(templates).toJson(QJsonDocument::Compact));
}

// The floor: both files read and parsed, nothing applied; gives a count so nothing is skipped.
long importBenchFloor(const FantasticalImport::Source &source)
{
    long count = 0;
    QFile list(source.preferences);
    if (list.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = list.readAll();
        // Starts as null so that a list that cannot be parsed adds nothing to the count.
        plist_t root = nullptr;
        plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
        if (root) count += plist_array_get_size(plist_dict_get_item(root, "CalendarSets"));
        plist_free(root);
    }
    QFile templates(*source.templates);
    if (templates.open(QIODevice::ReadOnly))
        count += QJsonDocument::fromJson(templates.readAll()).array().size();
    return count;
}
} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is built, so this has to come
    // first. A value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "Europe/Berlin");
    QTemporaryDir dir;
    benchvdir::useFolders(dir.path());
    qputenv("HOME", dir.path().toUtf8());
    QGuiApplication app(argc, argv);
    importBenchVdir();
    const FantasticalImport::Source source{FantasticalImport::seedFolder() + QStringLiteral("/prefs.plist"),
                                           FantasticalImport::seedFolder() +
                                               QStringLiteral("/Templates.json")};
    // The calendars and the seed are both written before the store is created, so the store's
    // first read finds the whole vdir.
    importBenchSeed(source);

    CalendarStore store;
    store.readAccess();
    // With calendars missing, fewer names would match and the import would have other work to do,
    // so the figures would not be comparable.
    if (store.calendars().size() != importBenchCalendars) {
        std::fprintf(stderr, "bench_fantastical_import: %d calendars, wanted %d\n",
                     int(store.calendars().size()), importBenchCalendars);
        return 1;
    }
    std::vector<double> stalls;
    std::vector<double> floors;
    long seen = 0;
    QString report;
    // Floor and import take turns, so a slow spell of the machine weighs on both medians. Nothing
    // is reset between runs: every import after the first works on top of what the earlier ones
    // left.
    for (int run = 0; run < importBenchRuns; ++run) {
        QElapsedTimer floor;
        floor.start();
        seen += importBenchFloor(source);
        floors.push_back(double(floor.nsecsElapsed()) / 1e6);
        QElapsedTimer stall;
        stall.start();
        // The clock is read right after the call returns, so work the import leaves to the event
        // loop falls into the settling time below and not into the stall.
        report = FantasticalImport::run(source, store);
        stalls.push_back(double(stall.nsecsElapsed()) / 1e6);
        // Let the reload the import asked for finish before the next run.
        QElapsedTimer settle;
        // The program never enters exec(), so queued events are handled only in this loop. It
        // lasts a fixed 200 ms, with up to 10 ms for each pass, and does not check that the reload
        // is done.
        settle.start();
        while (settle.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const double stallMs = importBenchMedian(stalls);
    const double floorMs = importBenchMedian(floors);
    std::printf("build %s\n", TESSEL_BUILD_TYPE);
    std::printf(
        "import of %d sets and %d templates against %d calendars: main-thread stall %.2f ms (median of %d)\n",
        importBenchSets, importBenchTemplates, importBenchCalendars, stallMs, importBenchRuns);
    std::printf("floor (read and parse both files, nothing applied): %.2f ms\n", floorMs);
    // A floor of 0 prints a ratio of 0.0 instead of dividing by zero.
    std::printf("ratio: %.1fx\n", floorMs > 0 ? stallMs / floorMs : 0.0);
    // The report is that of the last run, while the item count adds up all runs: 11 times 250
    // gives 2,750 when both files were read in full each time.
    std::printf("report's first line: %s (%ld items read by the floor)\n",
                report.section(QLatin1Char('\n'), 0, 0).toUtf8().constData(), seen);
    return 0;
}
