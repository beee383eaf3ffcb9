// Prints the cost of the alert tick's engine calls: one `due` over 500 feed events with a
// 200-entry per-alert state (nothing due; one due), and one `setEvents` of the 500 events.
// Target: a `due` under 1 ms.
#include "engine/AlertEngine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using tessel::AlertEngine;

namespace {

// feed() writes this many events, and main() checks that setEvents returns the same number before
// it times anything.
constexpr int feedEvents = 500;
constexpr int stateEntries = 200;
const double dayZero = 1797224400000.0; // Mon 14 Dec 2026, midnight in New York

// Takes milliseconds since the epoch and writes them as UTC text, so dayZero becomes
// 2026-12-14T05:00:00.000Z whatever the machine's own zone is.
QString iso(double ms)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC).toString(Qt::ISODateWithMs);
}

// 500 meetings, one every 20 minutes from the first day's midnight, a third with call links.
QString feed()
{
    QJsonArray events;
    // Each meeting lasts 30 minutes but the next starts after 20, so neighbours overlap by 10. The
    // last one, number 499, starts 9,980 minutes after dayZero, so the feed covers just under
    // seven days.
    for (int i = 0; i < feedEvents; ++i) {
        const double start = dayZero + i * 20 * 60000.0;
        QJsonObject ev{{"id", QStringLiteral("evt-%1").arg(i)},
                       {"title", QStringLiteral("Meeting number %1 about the roadmap").arg(i)},
                       {"start", iso(start)},
                       {"end", iso(start + 30 * 60000.0)},
                       {"calendarId", "work"},
                       {"calendarName", "Work"},
                       {"calendarColor", "#3B82F6"},
                       {"layer", "online"},
                       {"where", QStringLiteral("Room %1, second floor").arg(i % 12)},
                       {"attendeeCount", 1 + i % 5}};
        if (i % 3 == 0)
            ev.insert("meetLink", QStringLiteral("https://us02web.zoom.us/j/8123456%1").arg(1000 + i));
        if (i % 7 == 0)
            ev.insert("notes", QStringLiteral("Agenda: https://docs.example.com/d/%1 and notes").arg(i));
        events.append(ev);
    }
    return QString::fromUtf8(QJsonDocument(events).toJson(QJsonDocument::Compact));
}

// Fills the state with dismissed entries whose ids begin with "old-", while the feed's begin with
// "evt-". They give the state its size without naming a feed event; their "t" values run from
// dayZero back to 199 seconds before it.
QVariantMap state()
{
    QVariantMap st;
    for (int i = 0; i < stateEntries; ++i) {
        st.insert(QStringLiteral("old-%1|2026-12-1%2T10:00:00Z").arg(i).arg(i % 9),
                  QVariantMap{{"dismissed", true}, {"t", dayZero - i * 1000.0}});
    }
    return st;
}

// Sorts its own copy, so the caller's order does not matter. The list must hold at least one time.
// With 500 runs p99 is the value at index 495; with 100 runs it is index 99, the slowest run.
void report(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms)
        sum += v;
    const double p99 = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    std::printf("%-40s mean %.3f ms   p99 %.3f ms   (%zu runs)\n", what, sum / double(ms.size()), p99,
                ms.size());
}

// Has no warm-up of its own: the first call counts like the others, so the caller must warm up
// beforehand.
std::vector<double> timeRuns(int runs, const std::function<void()> &work)
{
    std::vector<double> ms;
    ms.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    AlertEngine engine;
    if (!engine.ready()) {
        std::printf("engine did not load: %s\n", qPrintable(engine.loadError().value_or(QString())));
        return 1;
    }
    const QString events = feed();
    const QVariantMap settings{{"lead", 2.5}, {"scope", "smart"}, {"snooze", 5}, {"chime", true}};
    const QVariantMap st = state();
    // A shorter list would make the later figures look too good, so a differing count ends the
    // run.
    if (engine.setEvents(events) != feedEvents) return 1;

    const double quiet = dayZero - 6 * 3600000.0;                 // hours before the first meeting
    // Meeting 100 starts 2,000 minutes after dayZero, so this is minute 1,999. Meeting 99 began 19
    // minutes earlier and meeting 101 begins 21 minutes later, which leaves one meeting close
    // enough to be due.
    const double oneDue = dayZero + 100 * 20 * 60000.0 - 60000.0; // a minute before meeting 100
    // Proves that the two moments give the cases the printed labels promise. Changing the lead,
    // the spacing or the state can break this.
    if (!engine.due(settings, quiet, st).isEmpty() || engine.due(settings, oneDue, st).size() != 1) {
        std::printf("unexpected due alerts\n");
        return 1;
    }
    for (int i = 0; i < 20; ++i)
        (void)engine.due(settings, quiet, st);

    report("due, 500 events, 200 state, nothing due",
           timeRuns(500, [&] { (void)engine.due(settings, quiet, st); }));
    report("due, 500 events, 200 state, one due",
           timeRuns(500, [&] { (void)engine.due(settings, oneDue, st); }));
    // The feed text is built once beforehand, so its making is not part of this figure.
    report("setEvents of 500 events", timeRuns(100, [&] { (void)engine.setEvents(events); }));
    return 0;
}
