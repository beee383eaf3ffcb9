#include "platform/ProcessEnd.h"

#include "platform/Defaults.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tessel {

namespace {
std::atomic<bool> endStopping = false;

struct EndStops
{
    std::mutex mutex;
    std::vector<std::pair<std::chrono::milliseconds, ProcessEnd::Stop>> stops;
    bool arranged = false; // a settle runs as the application object goes
};

EndStops &endStops()
{
    // Kept for the process: a worker let go at the quit may still reach it.
    static auto *stops = new EndStops;
    return *stops;
}

void endSettleWithTheApplication()
{
    (void)ProcessEnd::settle();
}
} // namespace

const std::atomic<bool> &ProcessEnd::stopping()
{
    return endStopping;
}

void ProcessEnd::beginStopping()
{
    endStopping = true;
}

void ProcessEnd::stopAtEnd(std::chrono::milliseconds bound, Stop stop)
{
    EndStops &all = endStops();
    std::lock_guard lock(all.mutex);
    all.stops.emplace_back(bound, std::move(stop));
    if (all.arranged || !QCoreApplication::instance()) return;
    all.arranged = true;
    qAddPostRoutine(endSettleWithTheApplication);
}

bool ProcessEnd::settle()
{
    beginStopping();
    std::vector<std::pair<std::chrono::milliseconds, Stop>> stops;
    {
        EndStops &all = endStops();
        std::lock_guard lock(all.mutex);
        stops.swap(all.stops);
        // A later application object arranges its own.
        all.arranged = false;
    }
    // The workers' work runs side by side: each bound counts from here, not from the wait before it.
    const auto began = std::chrono::steady_clock::now();
    bool ended = true;
    for (const auto &[bound, stop] : stops) {
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
        if (!stop(std::max(bound - spent, std::chrono::milliseconds(0)))) ended = false;
    }
    return ended;
}

void ProcessEnd::endNow(int status)
{
    SystemLog::write(QStringLiteral("quit: the process ends without its teardown, as work still runs"));
    Defaults::flushAllAtEnd();
    std::fflush(nullptr);
    ::_exit(status);
}

} // namespace tessel
