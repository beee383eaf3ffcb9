#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace tessel {

// A serial work queue: one worker thread that runs submitted work one item at a time, in order of
// submission (delayed work in order of its due time). Stands in for a labelled serial dispatch queue.
// Owned by whoever makes it; the shared queues of the kits live for the whole process. Work may be
// submitted from any thread. `sync` blocks the caller until the work has run and must not be called
// from work already running on the same queue (it then runs the work inline rather than deadlock).
// Destroying the queue drops the work not yet started and waits for the item that is running. Once
// stopped, it drops whatever work is submitted (`sync` then returns without running it).
class SerialQueue
{
public:
    explicit SerialQueue(const QString &label);
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    [[nodiscard]] QString label() const { return m_label; }
    void async(std::function<void()> work);
    void asyncAfter(std::chrono::milliseconds delay, std::function<void()> work);
    void sync(const std::function<void()> &work);
    // True on the queue's own worker thread.
    [[nodiscard]] bool isCurrent() const;
    // Drops the work not yet started and waits at most `bound` for the running item. True when the
    // worker ended; false when the item still runs (stuck on a file, say): the worker is let go, and
    // the queue must then never be destroyed, since the worker still uses it when the item returns.
    bool stop(std::chrono::milliseconds bound);
    // For a queue whose work reaches Qt (a D-Bus connection, the application object) and so must not
    // outlive the application object: `stop(bound)` runs when the process settles its workers before its
    // teardown (`ProcessEnd::settle`, as the application object goes at the latest), the bound counted
    // from the settle's start, the running item named in the system log as the wait begins (`what` says
    // what it does) and again should it be let go. The queue must live until then (the shared queues are
    // kept for the process); without an application object nothing is arranged. Any thread.
    void stopWithTheApplication(std::chrono::milliseconds bound, const QString &what);

private:
    using Clock = std::chrono::steady_clock;
    void run();
    // Queues `work`; false when the queue has stopped and dropped it.
    bool submit(std::chrono::milliseconds delay, std::function<void()> work);
    // `stop`; with `what`, saying in the system log when it waits for an item that runs and when it
    // lets one go.
    bool stopAtQuit(std::chrono::milliseconds bound, const QString &what);

    QString m_label;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Due time and submission number keep the order stable for equal times.
    std::map<std::pair<Clock::time_point, quint64>, std::function<void()>> m_work;
    quint64 m_sequence = 0;
    bool m_stopping = false;
    bool m_running = false; // an item runs
    bool m_ended = false;   // the worker left its loop
    std::condition_variable m_endedWake;
    std::thread m_thread;
};

} // namespace tessel
