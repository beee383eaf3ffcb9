// Prints what one auto-fill pass of the address suggestions costs: 25 lookups (the most a pass runs),
// each a place search that finds nothing, answered at once by a local HTTP server, with the result
// stored whole after each. It prints the pass's wall time and the longest time the main thread went
// without running its loop meanwhile (ticks of a 1 ms timer), each the median of seven rounds. The
// floor, measured in the same run, is 25 bare place searches one after another through the same
// network manager, with nothing decided or kept. Settings live in a temporary folder.
#include "calendar/assistant/AddressSuggest.h"
#include "calendar/assistant/AddressSuggestStore.h"
#include "calendar/store/CalendarStore.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Places.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tessel;
using namespace tessel::calendar;

namespace {
constexpr int autofillRounds = 7;
// Must not be below AddressSuggestStore::passLookups, because the floor run reads that many
// entries of `coming` by index.
constexpr int autofillEvents = 30;

// Answers every request at once with an empty list of places.
class AutofillServer : public QTcpServer
{
public:
    AutofillServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the loop
            // takes them until none is left.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    const QByteArray request = socket->readAll();
                    if (!request.contains("\r\n\r\n")) return;
                    // Content-Length must match the two-byte body `[]`. The connection is left
                    // open after the answer, so the client may send its next request over it.
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n[]");
                });
                // The server owns its sockets as children, so without this they would pile up
                // until the server itself is destroyed.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
};

struct AutofillTimes
{
    double wallMs = 0;
    // Includes the timer's own 1 ms interval, so even an idle loop shows about 1 ms here.
    double stallMs = 0;
};

// Runs `work` (which calls its argument when done) in the loop, timing it and its longest stall.
AutofillTimes autofillMeasure(const std::function<void(std::function<void()>)> &work)
{
    QEventLoop loop;
    QElapsedTimer wall;
    QElapsedTimer sinceTick;
    double stall = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    // Each tick measures the gap since the one before. If a slot holds the thread for 12 ms, no
    // tick can run meanwhile, and the next one records about 12 ms.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        stall = std::max(stall, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    bool finished = false;
    wall.start();
    sinceTick.start();
    // Started before `work`, so whatever `work` does before it returns counts towards the first
    // gap.
    tick.start();
    work([&] {
        finished = true;
        loop.quit();
    });
    // `work` may call its argument before it returns. quit() has no effect on a loop that is not
    // yet running, so entering exec() then would wait forever.
    if (!finished) loop.exec();
    const double total = double(wall.nsecsElapsed()) / 1e6;
    // The stretch after the last tick has no tick to record it. This also covers work that ends
    // before the first tick, where the whole run is one stall.
    stall = std::max(stall, double(sinceTick.nsecsElapsed()) / 1e6);
    return {total, stall};
}

// Takes a copy to sort and needs at least one value. With seven rounds it returns index 3, the
// fourth smallest.
double autofillMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // The folders are redirected before the application object exists and before the settings are
    // used, so nothing is read from or written to the user's own.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + QStringLiteral("/state")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("bench_autofill (%s build)\n", TESSEL_BUILD_TYPE);

    AutofillServer server;
    // Without a port argument the system picks a free one, so serverPort() is read only after this
    // succeeds. The server runs on the main thread, so its work counts in the pass and the floor
    // alike.
    if (!server.listen(QHostAddress::LocalHost)) {
        std::printf("no local server: NOT MEASURED\n");
        return 1;
    }
    qputenv("TESSEL_PLACES_URL", QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()).toUtf8());

    QDateTime now(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());
    // Reads `now` by reference, so changing the variable moves the program's clock.
    Clock::Override clock([&now] { return now; });
    CalendarStore calendarStore;
    QList<Occurrence> coming;
    QHash<QString, EventRecord> events;
    for (int i = 0; i < autofillEvents; ++i) {
        Occurrence o;
        o.eventID = QStringLiteral("e%1").arg(i);
        o.id = o.eventID + QStringLiteral("|1");
        o.title = QStringLiteral("Lunch");
        // Gives each event a place text of its own: 0 ends in "a", 25 in "z", and 26 starts over
        // as "ax".
        o.location = QStringLiteral("Corner Place %1").arg(QChar(QLatin1Char('a' + i % 26))) +
                     QString(i / 26, QLatin1Char('x'));
        // Starts lie 1 to 10 days ahead. The eight passes move the clock 16 hours in all, so even
        // the earliest event, 24 hours ahead, is still to come in the last one.
        o.start = now.addDays(1 + i % 10);
        o.end = o.start.addSecs(3600);
        coming.append(o);
        EventRecord e;
        e.eventID = o.eventID;
        e.calendar.id = QStringLiteral("work");
        e.start = o.start;
        events.insert(o.eventID, e);
    }
    // Replaces calendar access with in-memory answers: `items` ignores the window and hands over
    // the whole list at once, and `write` reports success without keeping anything. The lambdas
    // hold `coming` and `events` by reference, so both must outlive their use.
    AddressSuggestStore::Calendar calendar;
    calendar.object = [](CalendarStore &s) -> QObject * { return &s; };
    calendar.fullAccess = [](CalendarStore &) { return true; };
    calendar.items = [&coming](CalendarStore &, const QDateTime &, const QDateTime &,
                               std::function<void(QList<Occurrence>)> done) { done(coming); };
    calendar.event = [&events](CalendarStore &, const Occurrence &o) -> std::optional<EventRecord> {
        return events.value(o.eventID);
    };
    calendar.write = [](CalendarStore &, const Occurrence &, const std::optional<EventRecord> &,
                        const QString &, std::optional<double>, std::optional<double>) { return true; };
    AddressSuggestStore::setCalendar(calendar);
    AddressSuggestStore store;
    store.setHere([] { return std::nullopt; });

    // Drops the earlier results before each pass, so that a round does not start from the answers
    // of the one before. This happens inside the timed work and is part of the wall time.
    const auto pass = [&](std::function<void()> done) {
        Defaults::standard().remove(QLatin1String(AddressSuggestStore::cacheKey));
        store.reload();
        now = now.addSecs(7200);
        store.autoFill(calendarStore, std::move(done));
    };
    const auto floor = [&](std::function<void()> done) {
        // The count and the step are shared because the searches go on after this lambda has
        // returned. Each answer starts the next search, so only one runs at a time, from index
        // passLookups - 1 down to 0, and then `done` is called.
        auto left = std::make_shared<int>(AddressSuggestStore::passLookups);
        auto next = std::make_shared<std::function<void()>>();
        *next = [left, next, done, &coming] {
            if (*left == 0) {
                done();
                return;
            }
            const QString place = *coming.at(*left - 1).location;
            --*left;
            Places::search(AddressSuggest::placesManager(), place, Places::Kinds::addressesAndPoints,
                           std::nullopt, WebCall::Budget{0, 10000}, nullptr,
                           [next](const auto &) { (*next)(); });
        };
        (*next)();
    };

    autofillMeasure(pass); // warm-up
    autofillMeasure(floor);
    std::vector<double> walls, stalls, floors, floorStalls;
    // Pass and floor alternate within a round, so a slow change in machine load falls on both.
    for (int r = 0; r < autofillRounds; ++r) {
        const AutofillTimes p = autofillMeasure(pass);
        walls.push_back(p.wallMs);
        stalls.push_back(p.stallMs);
        const AutofillTimes f = autofillMeasure(floor);
        floors.push_back(f.wallMs);
        floorStalls.push_back(f.stallMs);
    }
    // Counts what the last pass left, since each pass clears the results first and the floor does
    // not use the store.
    const qsizetype stored = store.byPlace().size();
    const double wall = autofillMedian(walls);
    const double floorWall = autofillMedian(floors);
    std::printf("auto-fill pass, %d lookups: wall %8.3f ms  (%lld places stored)\n",
                AddressSuggestStore::passLookups, wall, static_cast<long long>(stored));
    std::printf("auto-fill pass: longest main-thread stall %8.3f ms\n", autofillMedian(stalls));
    std::printf("floor, %d bare place searches: wall %8.3f ms, longest stall %8.3f ms\n",
                AddressSuggestStore::passLookups, floorWall, autofillMedian(floorStalls));
    // A ratio of the two medians, not a median of the ratios of each round.
    std::printf("ratio %8.2f x\n", wall / floorWall);
    return 0;
}
