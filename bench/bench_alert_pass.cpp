// Prints what the alert passes and the account feed's reads cost with a crowded feed (3,180 events over
// the feed's two days) against the same with an 8-event feed, measured in the same run: the pass that
// runs every second while an alert shows (one call due, its card repainted), the 2-minute read of the
// same window again and one with a single event changed (each with the pass that follows it), and the
// first read. Then the same for the 8-event feed with its due call piled up into 300 copies (each its own
// event, as a meeting sent over and over comes), against the 8-event feed. Each figure is the median of
// many runs; the ratios are crowded or piled over small. The feed's events and the controller are the
// program's own, with the windows on the offscreen platform.
#include "menubar/alerts/AlertController.h"
#include "menubar/feed/CalendarFeed.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace tessel;
using namespace tessel::menubar;

namespace {

constexpr int crowdedEvents = 3180;
constexpr int smallEvents = 8;
constexpr int piledCopies = 300;
constexpr int passRuns = 41;
constexpr int readRuns = 9;

const QDateTime benchNow = QDateTime(QDate(2026, 3, 16), QTime(9, 58, 40), Qt::UTC);

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// `count` events of the feed's form from an hour ago over the next two days, evenly apart, a third
// with a call link, some with guests and notes; the first is a call at 10:00, due now, and `copies` of it
// in all (each with an id of its own) end the feed. `round` makes the events new to the program.
QJsonArray feedEvents(int count, int round, int copies = 1)
{
    QJsonArray events;
    const QDateTime from = benchNow.addSecs(-3600);
    // A second short of an even spread, so that no meeting ends as another starts: each time is a text
    // of its own, as in a real feed.
    const qint64 stepSeconds = 53 * 3600 / count - 1;
    for (int i = 0; i < count; ++i) {
        const QDateTime start =
            i == 0 ? QDateTime(QDate(2026, 3, 16), QTime(10, 0), Qt::UTC) : from.addSecs(stepSeconds * i);
        QJsonObject event{{QStringLiteral("id"), QStringLiteral("evt-%1-%2").arg(round).arg(i)},
                          {QStringLiteral("title"), QStringLiteral("Meeting %1 about the roadmap").arg(i)},
                          {QStringLiteral("start"), start.toString(Qt::ISODate)},
                          {QStringLiteral("end"), start.addSecs(1800).toString(Qt::ISODate)},
                          {QStringLiteral("calendarId"), QStringLiteral("work")},
                          {QStringLiteral("calendarName"), QStringLiteral("Work")},
                          {QStringLiteral("calendarColor"), QStringLiteral("#3B82F6")},
                          {QStringLiteral("layer"), QStringLiteral("online")},
                          {QStringLiteral("where"), QStringLiteral("Room %1, second floor").arg(i % 12)},
                          {QStringLiteral("attendeeCount"), 1 + i % 5}};
        if (i % 3 == 0)
            event.insert(QStringLiteral("meetLink"),
                         QStringLiteral("https://us02web.zoom.us/j/8123456%1").arg(1000 + i));
        if (i % 7 == 0)
            event.insert(QStringLiteral("notes"),
                         QStringLiteral("Agenda: https://docs.example.com/d/%1 and notes").arg(i));
        events.append(event);
    }
    const QJsonObject call = events.at(0).toObject();
    for (int copy = 1; copy < copies; ++copy) {
        QJsonObject again = call;
        again.insert(QStringLiteral("id"), QStringLiteral("evt-%1-0-copy-%2").arg(round).arg(copy));
        events.append(again);
    }
    return events;
}

struct Figures
{
    double pass = 0;
    double passAfterSameRead = 0;
    double passAfterChangedRead = 0;
    double readAgain = 0;
    double readOneChanged = 0;
    double firstRead = 0;
};

Figures measure(int count, int round, int copies = 1)
{
    Figures f;
    QDateTime now = benchNow;
    Clock::Override clock([&now] { return now; });
    CalendarFeed feed;
    auto controller = AlertController::makeForTesting(&feed);
    controller->setScreensSource([] {
        return QList<AlertController::Screen>{
            {QStringLiteral("s"), QRect(0, 0, 1600, 1000), QRect(0, 0, 1600, 1000), true}};
    });
    controller->setPointerSource([] { return QPoint(100, 100); });
    controller->setPlayer([] {});
    controller->setMicrophoneProbe([] { return false; });

    QJsonArray events = feedEvents(count, round, copies);
    f.firstRead = timed([&] { feed.ingest(events, std::nullopt); });
    controller->tick(now);
    if (!controller->current() || controller->panelCount() != 1) {
        std::fprintf(stderr, "no alert shows with %d events\n", count);
        std::exit(1);
    }

    std::vector<double> passes;
    for (int i = 0; i < passRuns; ++i) {
        now = now.addSecs(1);
        passes.push_back(timed([&] { controller->tick(now); }));
    }
    f.pass = median(passes);

    std::vector<double> again;
    std::vector<double> changed;
    std::vector<double> afterSame;
    std::vector<double> afterChanged;
    for (int i = 0; i < readRuns; ++i) {
        again.push_back(timed([&] { feed.ingest(events, std::nullopt); }));
        afterSame.push_back(timed([&] { controller->tick(now); }));
        QJsonObject event = events.at(count / 2).toObject();
        event.insert(QStringLiteral("title"), QStringLiteral("Renamed %1").arg(i));
        events.replace(count / 2, event);
        changed.push_back(timed([&] { feed.ingest(events, std::nullopt); }));
        afterChanged.push_back(timed([&] { controller->tick(now); }));
    }
    f.readAgain = median(again);
    f.readOneChanged = median(changed);
    f.passAfterSameRead = median(afterSame);
    f.passAfterChangedRead = median(afterChanged);
    return f;
}

void line(const char *what, double small, double crowded)
{
    std::printf("%-44s %9.3f ms %9.3f ms   x%.1f\n", what, small, crowded, crowded / small);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AlertController::setMacOn(true);
    AlertController::setQuietOnCall(false);

    // Both feeds once to warm the engines, then the figures.
    (void)measure(smallEvents, 0);
    (void)measure(crowdedEvents, 0);
    (void)measure(smallEvents, 0, piledCopies);
    const Figures small = measure(smallEvents, 1);
    const Figures crowded = measure(crowdedEvents, 1);
    const Figures piled = measure(smallEvents, 1, piledCopies);

    std::printf("alert passes and feed reads, %s build, median of %d passes and %d reads\n",
                TESSEL_BUILD_TYPE, passRuns, readRuns);
    std::printf("%-44s %12s %12s   %s\n", "", "8 events", "3,180 events", "ratio");
    line("pass while an alert shows", small.pass, crowded.pass);
    line("feed read, the same window again", small.readAgain, crowded.readAgain);
    line("  the pass after it", small.passAfterSameRead, crowded.passAfterSameRead);
    line("feed read, one event changed", small.readOneChanged, crowded.readOneChanged);
    line("  the pass after it (events handed over)", small.passAfterChangedRead,
         crowded.passAfterChangedRead);
    line("first feed read", small.firstRead, crowded.firstRead);
    std::printf("%-44s %12s %12s   %s\n", "", "8 events", "call x300", "ratio");
    line("pass while 300 copies of the call are due", small.pass, piled.pass);
    line("  the pass after a read (events handed over)", small.passAfterChangedRead,
         piled.passAfterChangedRead);
    line("first feed read", small.firstRead, piled.firstRead);
    return 0;
}
