#pragma once

#include <QFuture>
#include <QMutex>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <functional>
#include <type_traits>

class QThreadPool;

namespace tessel {

// A bounded pool of named worker threads of the program's own. Qt's global pool stays Qt's: its raster
// engine hands parts of a large fill to that pool and the main thread waits for them inside a paint, so
// a task of ours that waits there (a slow desktop tool, say) holds a paint up with it.
// Two shared pools:
// - `outside()` for waits on the outside world: child processes, D-Bus, the keyring, files. A few
//   threads, mostly asleep; each such wait has a time budget of its own.
// - `compute()` for long computation: a search over the corpus, a year's busy minutes. One thread fewer
//   than the processor has (at least one), so that the main thread keeps a core to itself.
// Each is made at its first use, which comes after the application object exists, and drained when the
// process settles its workers before its teardown (`ProcessEnd::settle`, as the application object goes
// at the latest): work not started is dropped, running work gets `drainBound`, and a pool whose work
// still runs after that is let go (kept allocated; the process then ends without its teardown) instead of
// being destroyed under it. Work submitted after that is dropped. Work may be submitted from any thread.
class WorkerPool
{
public:
    // How long the quit waits for work that runs: every wait on the outside world ends well within it.
    static constexpr std::chrono::milliseconds drainBound{2000};

    static WorkerPool &outside();
    static WorkerPool &compute();

    WorkerPool(const QString &name, int maxThreads);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] int maxThreads() const { return m_maxThreads; }

    void start(std::function<void()> work);

    // Runs `work` on the pool; its result through the future (a cancelled one once the pool is drained).
    template <typename Work> auto run(Work work) -> QFuture<std::invoke_result_t<Work>>
    {
        QMutexLocker lock(&m_mutex);
        return QtConcurrent::run(m_pool, [this, work = std::move(work)]() mutable {
            enterThread();
            return work();
        });
    }

    // Waits until no work runs or waits; false when `bound` passed first.
    bool waitForDone(std::chrono::milliseconds bound = std::chrono::milliseconds(-1));
    // Drops the work not started and waits at most `bound` for the running work; true when none ran on.
    // The pool takes no work after this.
    bool drain(std::chrono::milliseconds bound);
    // True when the running thread is one of this pool's.
    [[nodiscard]] bool isCurrent() const;

private:
    // Gives the running pool thread the pool's name (once per thread) and marks it as this pool's.
    void enterThread() const;

    const QString m_name;
    const int m_maxThreads;
    mutable QMutex m_mutex;
    QThreadPool *m_pool = nullptr; // null once drained
};

} // namespace tessel
