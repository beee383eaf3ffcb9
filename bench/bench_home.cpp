// Prints what the home view's agenda costs over a loaded window of 2,000 and of 10,000 occurrences:
// `rebuild()` (the agenda's days, with the day strip's pictures in the day-strip mode) beside the
// bare `Agenda::build` of the same occurrences (its floor), and the agenda list's first paint at
// 420 by 800 (made, laid out round the now line and drawn once) with the row widgets it made,
// beside a second paint of the same list (its floor). Medians of nine runs, offscreen.
#include "calendar/home/AgendaList.h"
#include "calendar/home/HomeState.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/rules/Agenda.h"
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
#include <memory>
#include <vector>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// An odd number, so the median is one measured run: index 4 of the nine sorted values.
constexpr int benchHomeRuns = 9;
constexpr int benchHomeCalendars = 4;

double benchHomeMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Wall time of `work`, including any events it processes itself.
double benchHomeMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Written in UTC with the Z suffix, so the calendar files need no time zone definition.
QString benchHomeStamp(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// `count` events spread over the store's first window (14 days before today to 75 after): every
// tenth an all-day event, the rest timed, in four calendars.
void benchHomeWrite(int count)
{
    // The root is looked up at each call, and the caller sets XDG_DATA_HOME first.
    const QString root = EventStore::mainRoot();
    const QDateTime start = QDate::currentDate().startOfDay().addDays(-14);
    // 89 days are 7,689,600 seconds. The 64-bit type matters: times an index of 9,999 that is
    // about 77 billion, past 32 bits.
    constexpr qint64 span = 89LL * 86400;
    for (int c = 0; c < benchHomeCalendars; ++c)
        QDir().mkpath(QStringLiteral("%1/bench@example.com/cal%2").arg(root).arg(c));
    for (int i = 0; i < count; ++i) {
        // Multiplying before dividing keeps the spacing even over the whole window; a step rounded
        // down first would fall further behind with each event.
        const QDateTime at = start.addSecs(span * i / count);
        const bool allDay = i % 10 == 0;
        // Only the date of `at` is kept. Timed events start between 07:00 and 19:45 local time:
        // event 27 gets hour 7 + 1 and minute 3 * 15, so 08:45, and with 1800 + 2700 seconds it
        // ends at 10:00.
        const QDateTime from =
            allDay ? at.date().startOfDay() : QDateTime(at.date(), QTime(7 + i % 13, (i % 4) * 15));
        QString text =
            QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\n"
                           "UID:home-%1@bench\r\nDTSTAMP:20260101T000000Z\r\n")
                .arg(i);
        // DTEND is exclusive for all-day events, so adding 1 to 3 days makes bars of one to three
        // days; event 20 covers three.
        if (allDay)
            text += QStringLiteral("DTSTART;VALUE=DATE:%1\r\nDTEND;VALUE=DATE:%2\r\n")
                        .arg(from.date().toString(u"yyyyMMdd"),
                             from.date().addDays(1 + i % 3).toString(u"yyyyMMdd"));
        else
            text += QStringLiteral("DTSTART:%1\r\nDTEND:%2\r\nLOCATION:Room %3\r\n")
                        .arg(benchHomeStamp(from), benchHomeStamp(from.addSecs(1800 + 900 * (i % 4))))
                        .arg(i % 17);
        text += QStringLiteral("SUMMARY:Meeting %1\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n").arg(i);
        // Events go round the calendars in turn. All-day indexes are multiples of ten, so they
        // land in cal0 and cal2 only.
        QFile file(QStringLiteral("%1/bench@example.com/cal%2/home-%3.ics")
                       .arg(root)
                       .arg(i % benchHomeCalendars)
                       .arg(i));
        if (file.open(QIODevice::WriteOnly)) file.write(text.toUtf8());
    }
}

void benchHomeRun(int count)
{
    // Each size gets a data directory of its own, so the 10,000 run does not also load the 2,000
    // files. The defaults are reopened after the paths change, and the store is made once the
    // files are in place.
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
    Defaults::reopenAll();
    benchHomeWrite(count);
    CalendarStore store;
    QElapsedTimer waited;
    waited.start();
    // Loading is waited for through the event loop, for at most two minutes. A store that is still
    // not loaded is reported instead of timed, which also keeps the later dereference of
    // `loadedRange()` behind this check.
    while (!store.loaded() && waited.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!store.loaded()) {
        std::printf("%d occurrences: NOT MEASURED (the store did not load)\n", count);
        return;
    }
    InviteStore invites(QStringList{QString::fromLatin1(InviteStore::fixturesSwitch)});
    // Declared after the store and the invites it refers to, so it is destroyed before them.
    HomeState state(store, &invites);
    const CalendarStore::Range range = *store.loadedRange();
    const QTimeZone zone = QTimeZone::systemTimeZone();

    std::vector<double> rebuild, strip, floor;
    // The three measurements alternate within each pass, so a slow spell of the machine falls on
    // all of them rather than on one. Mode changes happen outside the timed calls.
    for (int i = 0; i < benchHomeRuns; ++i) {
        floor.push_back(benchHomeMs([&] {
            const QList<AgendaDay> days = Agenda::build(store.occurrences(), range.first, range.second,
                                                        QDateTime::currentDateTime(), zone, false);
            Q_UNUSED(days);
        }));
        state.storeMode(QStringLiteral("agenda"));
        rebuild.push_back(benchHomeMs([&] { state.rebuild(); }));
        state.storeMode(QStringLiteral("duzeradez"));
        strip.push_back(benchHomeMs([&] { state.rebuild(); }));
    }
    // Back to the agenda mode for the list, with queued events handled now so that they do not
    // count towards the first paint.
    state.storeMode(QStringLiteral("agenda"));
    QCoreApplication::processEvents();

    std::vector<double> first, again;
    int made = 0;
    for (int i = 0; i < benchHomeRuns; ++i) {
        // Owned outside the timed lambda so the list survives for the row count and second paint.
        // It is destroyed at the end of each pass, so every first paint starts with a new list.
        std::unique_ptr<AgendaList> list;
        first.push_back(benchHomeMs([&] {
            list = std::make_unique<AgendaList>(state);
            list->resize(420, 800);
            list->show();
            QCoreApplication::processEvents(); // the list centres on the now line a turn later
            QCoreApplication::processEvents();
            // `grab()` renders the widget into a pixmap before it returns, so the drawing falls
            // inside the measured time.
            list->grab();
        }));
        // Reset on each pass, so the printed count is that of the last list. Rows without a widget
        // give null and add nothing.
        made = 0;
        for (const AgendaList::Item &item : list->rows())
            made += list->rowWidget(item.id) != nullptr;
        again.push_back(benchHomeMs([&] { list->grab(); }));
    }
    const double build = benchHomeMedian(floor), agenda = benchHomeMedian(rebuild),
                 days = benchHomeMedian(strip);
    const double paint = benchHomeMedian(first), repaint = benchHomeMedian(again);
    // The row total comes from the agenda's days, so it can be set against the number of widgets
    // made for the 800-pixel view.
    std::printf("%lld occurrences in %d listed days (%lld rows):\n",
                static_cast<long long>(store.occurrences().size()), int(state.days().size()),
                static_cast<long long>(AgendaList::items(state.days()).size()));
    // The ratio sets the agenda mode against the bare build; the day-strip time is printed without
    // one. A zero floor prints 0 instead of dividing.
    std::printf(
        "  rebuild(): %.2f ms; day-strip mode (with its pictures): %.2f ms; Agenda::build alone (floor): "
        "%.2f ms; ratio %.2f\n",
        agenda, days, build, build > 0 ? agenda / build : 0.0);
    std::printf("  agenda first paint: %.2f ms with %d row widgets made; a second paint (floor): %.2f ms; "
                "ratio %.2f\n",
                paint, made, repaint, repaint > 0 ? paint / repaint : 0.0);
}
} // namespace

int main(int argc, char **argv)
{
    // Set before the application object, which picks its platform plugin when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    std::printf("build: %s; median of %d runs\n", TESSEL_BUILD_TYPE, benchHomeRuns);
    for (const int count : {2000, 10000})
        benchHomeRun(count);
    return 0;
}
