#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

namespace tessel {

// How the process ends under its workers. The quit first sets `stopping`, which every long loop of a
// worker checks at each counted step (a file's line, a series' step, a record mapped), so the work that
// runs as the quit begins ends at its next step. Then, before anything a worker may use is torn down
// (the windows, the application object, the statics), `settle` stops each worker registered with
// `stopAtEnd` and waits for it under one short bound. A worker that still runs past it (stuck in a read
// of a hung file, say) is never torn down under: the process then ends at once with `endNow`, its
// settings written first, without its teardown. Without a call to `settle` (a test, a command-line run
// that returns early) it runs as the application object goes. Any thread.
class ProcessEnd
{
public:
    // How long the quit waits for a worker's work that runs, unless the worker says otherwise: work that
    // checks `stopping` ends well within it.
    static constexpr std::chrono::milliseconds usualBound{2000};

    // Set once the quit begins; never cleared.
    [[nodiscard]] static const std::atomic<bool> &stopping();
    static void beginStopping();

    // Stops a worker (its work not started is dropped) and waits at most `left` for the work that runs;
    // answers true when none runs any more. Called once, on the thread that settles.
    using Stop = std::function<bool(std::chrono::milliseconds left)>;
    // Registers `stop` for the next `settle`, to wait at most `bound` counted from the settle's start;
    // with an application object, arranges that a settle runs as that object goes at the latest.
    static void stopAtEnd(std::chrono::milliseconds bound, Stop stop);
    // Begins stopping and calls every registered stop in turn, each with what is left of its bound (the
    // workers' work runs side by side); true when every worker ended. A stop registered later waits for
    // the next call.
    static bool settle();
    // Ends the process with `status` without its teardown, no destructor run under a worker that still
    // runs: the settings' pending changes are written first (within the end's one wait for their folder),
    // then the standard streams are flushed.
    [[noreturn]] static void endNow(int status);
};

} // namespace tessel
