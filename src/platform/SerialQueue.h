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
// Destroying the queue drops the work not yet started and waits for the item that is running.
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

private:
    using Clock = std::chrono::steady_clock;
    void run();

    QString m_label;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Due time and submission number keep the order stable for equal times.
    std::map<std::pair<Clock::time_point, quint64>, std::function<void()>> m_work;
    quint64 m_sequence = 0;
    bool m_stopping = false;
    bool m_ended = false; // the worker left its loop
    std::condition_variable m_endedWake;
    std::thread m_thread;
};

} // namespace tessel
