#pragma once

#include <QHash>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace tessel::calendar {

// Reads that run beside the event index's reads of a window: a large calendar file is parsed here,
// one at a time on a pool of its own ("tessel.calendar.index.late"), while the window's read answers
// with every other file. What is done waits in `take` for the index's next read, and `setReady`'s call
// tells the owner to make one.
//
// Owned by one `EventIndex`; any thread. The work on the pool may outlive its owner: the owner's end
// cancels it (it stops at the parse's next line) and drops what it made. At the quit every read is
// cancelled and the pool waited for a while before the process's teardown (`ProcessEnd::settle`), so
// no parse still runs while the application and the statics it uses are torn down.
class LateFileReads
{
public:
    using Result = std::shared_ptr<const void>;
    // One file's read; it stops early, answering null, once `cancel` is set.
    using Read = std::function<Result(const std::atomic<bool> *cancel)>;

    LateFileReads();
    ~LateFileReads();
    LateFileReads(const LateFileReads &) = delete;
    LateFileReads &operator=(const LateFileReads &) = delete;

    // Called on the pool's thread each time a read is done; never after the owner went.
    void setReady(std::function<void()> ready);
    // Starts `read` for `path` unless one runs for it or waits in `take`.
    void start(const QString &path, Read read);
    // The reads done since the last call, by path.
    [[nodiscard]] QHash<QString, Result> take();
    // Whether a read for `path` runs, waits to run or waits in `take`.
    [[nodiscard]] bool pending(const QString &path) const;
    // For tests: while held, no read begins (one waiting to begin still ends once cancelled), so a test
    // meets a read that has not landed by construction.
    static void holdForTests(bool held);
    // Set once the quit begins (`ProcessEnd::stopping`): every parse, beside a read or in one, stops at
    // its next line, and every other counted step of a read at its next step.
    [[nodiscard]] static const std::atomic<bool> &stopping();

private:
    struct State;
    static bool stopAll(std::chrono::milliseconds left);
    std::shared_ptr<State> m_state;
};

} // namespace tessel::calendar
