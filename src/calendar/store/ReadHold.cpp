#include "calendar/store/ReadHold.h"

#include "platform/ProcessEnd.h"

#include <QByteArray>
#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace tessel::calendar {

namespace {
enum class ReadHoldUntil { quit, end };

struct ReadHoldState
{
    QByteArray file;
    ReadHoldUntil until = ReadHoldUntil::quit;
    std::atomic<bool> taken = false;          // the first record came
    std::atomic<int> holding = 0;             // records held now
    std::atomic<bool> releasedAtQuit = false; // the first record went on as the quit began
    std::thread::id heldThread;               // set before `releasedAtQuit`
};

// Only with the switch set; kept for the process, as the threads it holds are.
ReadHoldState *readHoldState()
{
    static ReadHoldState *state = []() -> ReadHoldState * {
        const QByteArray file = qgetenv("TESSEL_HOLD_READ");
        if (file.isEmpty()) return nullptr;
        auto *made = new ReadHoldState;
        made->file = file;
        made->until = qgetenv("TESSEL_HOLD_READ_UNTIL") == "end" ? ReadHoldUntil::end : ReadHoldUntil::quit;
        return made;
    }();
    return state;
}

void readHoldNote(const char *line)
{
    if (std::FILE *out = std::fopen(readHoldState()->file.constData(), "a")) {
        std::fputs(line, out);
        std::fclose(out);
    }
}

[[noreturn]] void readHoldForever()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

void readHoldTornDown()
{
    if (readHoldState()->holding.load() == 0) return;
    readHoldNote("torn down under a read\n");
    std::abort();
}

// Destroyed among the first statics at the process's end, being made late.
struct ReadHoldTeardownWatch
{
    ~ReadHoldTeardownWatch() { readHoldTornDown(); }
};
} // namespace

void ReadHold::step()
{
    ReadHoldState *state = readHoldState();
    if (!state) return;
    if (state->releasedAtQuit && std::this_thread::get_id() == state->heldThread) {
        ++state->holding;
        readHoldNote("ran on\n");
        readHoldForever();
    }
    if (state->taken.exchange(true)) return;
    static ReadHoldTeardownWatch watch;
    qAddPostRoutine(readHoldTornDown);
    state->heldThread = std::this_thread::get_id();
    ++state->holding;
    readHoldNote("held\n");
    if (state->until == ReadHoldUntil::end) readHoldForever();
    while (!ProcessEnd::stopping())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    --state->holding;
    state->releasedAtQuit = true;
}

} // namespace tessel::calendar
