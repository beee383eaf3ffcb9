// Prints what the window's searches cost.
// - The search sheet's refresh (search, grouping by day and counts per scope) over 5,000 and 20,000
//   occurrences of a year around today: the median of the work itself, and the median time from asking
//   for a refresh to its outcome landing on the main thread, with the longest stall of the main
//   thread's event loop meanwhile (a 1 ms timer notes every gap). The floor is one plain pass that
//   tests the lower-cased search text of each occurrence for the words, without folding, sorting or
//   counting per scope.
// - The top bar's quick search per keystroke, typing a query letter by letter over 2,000 loaded
//   occurrences; the floor is the same plain pass per keystroke.
// - The sidebar's fourteen coming days over 2,000 occurrences of the store's first window (14 days
//   back to 75 ahead); the floor is one pass that puts each occurrence under its start day.
// Each figure is the median of several rounds; ratios are printed beside them.
#include "calendar/rules/HomeCalendar.h"
#include "calendar/shell/InlineSearch.h"
#include "calendar/shell/SearchRules.h"
#include "calendar/shell/SearchState.h"
#include "calendar/shell/ShellDelay.h"
#include "calendar/shell/UpNext.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

using namespace tessel::calendar;

namespace {

constexpr int rounds = 9;

const QTimeZone searchBenchZone(QByteArrayLiteral("Europe/Berlin"));
const QDateTime searchBenchNow(QDate(2026, 3, 11), QTime(10, 30), searchBenchZone);

// `count` occurrences spread evenly over [now + fromDays, now + toDays), with titles, places, notes
// and people drawn from small word lists, so common words match often and rare ones seldom.
QList<Occurrence> searchBenchCorpus(int count, int fromDays, int toDays)
{
    static const char *const topics[] = {
        "Design review", "Budget planning", "Team sync", "Customer call", "Roadmap",
        "Hiring panel",  "Café meeting",    "Load test", "Retrospective", "Lunch"};
    static const char *const places[] = {"Room 2", "Hall A", "Café Central", "North Tower", "Online"};
    static const char *const people[] = {"ann lee", "bo smith", "chloé martin", "dev patel", "eva novak"};
    QList<Occurrence> out;
    out.reserve(count);
    const qint64 span = qint64(toDays - fromDays) * 86400;
    for (int i = 0; i < count; ++i) {
        Occurrence o;
        o.eventID = QStringLiteral("e%1").arg(i);
        o.id = QStringLiteral("evt|c%1/").arg(i % 4) + o.eventID;
        o.title = QStringLiteral("%1 %2").arg(QLatin1String(topics[i % 10])).arg(i % 37);
        o.start = searchBenchNow.addSecs(qint64(fromDays) * 86400 + span * i / count);
        o.isAllDay = i % 23 == 0;
        o.end = o.start.addSecs(o.isAllDay ? 86400 : 1800 + (i % 4) * 900);
        o.calendarID = QStringLiteral("c%1").arg(i % 4);
        o.calendarTitle = QStringLiteral("Calendar %1").arg(i % 4);
        if (i % 3 != 0) o.location = QString::fromUtf8(places[i % 5]);
        for (int p = 0; p < i % 4; ++p)
            o.people.append(QString::fromUtf8(people[(i + p) % 5]));
        o.hasAttendees = !o.people.isEmpty();
        o.guests = o.people.size();
        const QString notes = i % 7 == 0 ? QStringLiteral("bring the quarterly numbers") : QString();
        o.haystack = QStringList{o.title, o.location.value_or(QString()), notes, o.calendarTitle,
                                 o.people.join(QLatin1Char(' '))}
                         .join(QLatin1Char(' '))
                         .toLower();
        out.append(o);
    }
    return out;
}

double searchBenchMedian(const std::function<void()> &work, int times = rounds)
{
    work(); // warm-up
    std::vector<double> samples;
    for (int r = 0; r < times; ++r) {
        QElapsedTimer timer;
        timer.start();
        work();
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// The least any search must do: test each occurrence's lower-cased search text for every word.
qsizetype plainPass(const QList<Occurrence> &corpus, const QStringList &words)
{
    qsizetype found = 0;
    for (const Occurrence &o : corpus) {
        bool all = true;
        for (const QString &word : words) {
            if (!o.haystack.contains(word)) {
                all = false;
                break;
            }
        }
        if (all) ++found;
    }
    return found;
}

struct LandedRefresh
{
    double ms = 0;
    double stallMs = 0;
};

// Asks `state` for a refresh of `query` and spins the main loop until it lands, noting the longest gap
// between two ticks of a 1 ms timer meanwhile.
LandedRefresh refreshAndWatch(SearchState &state, const QString &query)
{
    QEventLoop loop;
    QTimer ticker;
    ticker.setInterval(1);
    QElapsedTimer sinceTick;
    double stall = 0;
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        stall = std::max(stall, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    const QMetaObject::Connection landed =
        QObject::connect(&state, &SearchState::resultsChanged, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    sinceTick.start();
    ticker.start();
    state.setQuery(query);
    state.refresh();
    loop.exec();
    QObject::disconnect(landed);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    return {ms, std::max(stall, double(sinceTick.nsecsElapsed()) / 1e6)};
}

void benchFullSearch(int count)
{
    const QList<Occurrence> corpus = searchBenchCorpus(count, -365, 365);
    const QString query = QStringLiteral("design ann");
    const QStringList words = SearchRules::words(query);
    std::printf("full search, %5d occurrences, query \"%s\":\n", count, qPrintable(query));

    // The first refresh over a corpus folds its texts once; later ones reuse them.
    const double firstMs = searchBenchMedian([&] {
        const SearchRules::Prepared prepared(corpus);
        (void)SearchRules::compute(prepared, query, SearchScope::all, false, searchBenchNow, searchBenchZone);
    });
    const SearchRules::Prepared prepared(corpus);
    qsizetype groups = 0;
    const double refreshMs = searchBenchMedian([&] {
        groups =
            SearchRules::compute(prepared, query, SearchScope::all, false, searchBenchNow, searchBenchZone)
                .days.size();
    });
    qsizetype found = 0;
    const double floorMs = searchBenchMedian([&] { found = plainPass(corpus, words); });
    std::printf("  first refresh (folds the corpus) %8.2f ms\n", firstMs);
    std::printf("  refresh (search, group, counts)  %8.2f ms  (%lld days shown)\n", refreshMs,
                static_cast<long long>(groups));
    std::printf("  floor (plain pass)               %8.2f ms  (%lld matches)\n", floorMs,
                static_cast<long long>(found));
    std::printf("  ratio                            %8.1f x\n", refreshMs / floorMs);

    // Through the sheet's state: the work runs on a worker; the main loop keeps ticking.
    ShellDelay::Timeline timeline; // no typing wait: each refresh is asked for directly
    SearchState state;
    state.setQuery(QStringLiteral("x"));
    state.setCorpus(corpus, false);
    state.waitForRefreshes();
    std::vector<double> landedMs;
    double stallMs = 0;
    const QStringList typed{QStringLiteral("de"),       QStringLiteral("des"),       QStringLiteral("design"),
                            QStringLiteral("design a"), QStringLiteral("design an"), query};
    for (int r = 0; r < rounds; ++r) {
        for (const QString &text : typed) {
            const LandedRefresh one = refreshAndWatch(state, text);
            landedMs.push_back(one.ms);
            stallMs = std::max(stallMs, one.stallMs);
        }
    }
    std::sort(landedMs.begin(), landedMs.end());
    std::printf("  asked to landed on the main thread %6.2f ms median over %zu refreshes\n",
                landedMs[landedMs.size() / 2], landedMs.size());
    std::printf("  longest main-thread stall meanwhile %5.2f ms\n", stallMs);
}

void benchInline()
{
    const QList<Occurrence> loaded = searchBenchCorpus(2000, -14, 75);
    const QString query = QStringLiteral("design review ann");
    qsizetype shown = 0;
    const double typingMs = searchBenchMedian([&] {
        for (qsizetype n = 1; n <= query.size(); ++n)
            shown += InlineSearch::matches(loaded, query.left(n), SearchScope::all, searchBenchNow).size();
    });
    qsizetype found = 0;
    const double floorMs = searchBenchMedian([&] {
        for (qsizetype n = 1; n <= query.size(); ++n)
            found += plainPass(loaded, InlineSearch::words(query.left(n)));
    });
    const double perKey = typingMs / double(query.size());
    const double floorPerKey = floorMs / double(query.size());
    std::printf("top bar search, 2000 loaded occurrences, typing \"%s\":\n", qPrintable(query));
    std::printf("  per keystroke      %8.3f ms\n", perKey);
    std::printf("  floor (plain pass) %8.3f ms\n", floorPerKey);
    std::printf("  ratio              %8.1f x\n", perKey / floorPerKey);
}

void benchUpcoming()
{
    const QList<Occurrence> loaded = searchBenchCorpus(2000, -14, 75);
    HomeCalendar cal;
    cal.zone = searchBenchZone;
    cal.firstWeekday = 2;
    qsizetype listed = 0;
    const double upcomingMs = searchBenchMedian([&] {
        listed = 0;
        for (const UpNext::Day &day : UpNext::upcoming(loaded, searchBenchNow, cal, false))
            listed += day.allDay.size() + day.timed.size();
    });
    qsizetype days = 0;
    const double floorMs = searchBenchMedian([&] {
        std::map<QDate, int> byDay;
        for (const Occurrence &o : loaded)
            ++byDay[o.start.toTimeZone(searchBenchZone).date()];
        days = qsizetype(byDay.size());
    });
    std::printf("sidebar's coming 14 days, 2000 occurrences over the first window (-14 to +75 days):\n");
    std::printf("  upcoming                    %8.3f ms  (%lld listed)\n", upcomingMs,
                static_cast<long long>(listed));
    std::printf("  floor (one pass, by day)    %8.3f ms  (%lld days)\n", floorMs,
                static_cast<long long>(days));
    std::printf("  ratio                       %8.1f x\n", upcomingMs / floorMs);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + QStringLiteral("/state")).toUtf8());
    qputenv("TZ", "Europe/Berlin");
    QCoreApplication app(argc, argv);
    // The sheet's refreshes read the clock: keep it on the corpus's today.
    tessel::Clock::setForTests([] { return searchBenchNow; });
    std::printf("bench_search (%s build)\n", TESSEL_BUILD_TYPE);
    benchFullSearch(5000);
    benchFullSearch(20000);
    benchInline();
    benchUpcoming();
    return 0;
}
