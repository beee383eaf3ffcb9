/*
 * Runs submitted work on one thread from a map keyed by due time and submission number, so the
 * map's first entry is the next item to run. `async`, `asyncAfter` and `sync` all go through
 * `submit`, which wakes the loop in `run`; stopping sets a flag under the same mutex, empties the
 * map and wakes the loop. `m_mutex` guards the map and the flags and is released while an item
 * runs, so work may itself submit more.
 */
#include "platform/SerialQueue.h"

#include "platform/ProcessEnd.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>

#include <pthread.h>

namespace tessel {

SerialQueue::SerialQueue(const QString &label) : m_label(label)
{
    m_thread = std::thread([this] { run(); });
    // Thread names are at most 15 bytes; the tail of the label tells the queues apart best.
    const QByteArray name = label.toUtf8().right(15);
    pthread_setname_np(m_thread.native_handle(), name.constData());
}

// After a `stop` that joined the worker, the thread is no longer joinable and only the swap of the
// map is left to do. Called from the queue's own work, it detaches, since a thread cannot join
// itself.
SerialQueue::~SerialQueue()
{
    std::map<std::pair<Clock::time_point, quint64>, std::function<void()>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Work not started never runs; it is destroyed here, after the lock, not on the worker.
        dropped.swap(m_work);
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        if (isCurrent())
            m_thread.detach();
        else
            m_thread.join();
    }
}

bool SerialQueue::stop(std::chrono::milliseconds bound)
{
    return stopAtQuit(bound, QString());
}

bool SerialQueue::stopAtQuit(std::chrono::milliseconds bound, const QString &what)
{
    std::map<std::pair<Clock::time_point, quint64>, std::function<void()>> dropped;
    bool ended = false;
    {
        std::unique_lock lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_work);
        m_wake.notify_all();
        if (!isCurrent()) {
            // Nothing starts once the queue stops: the item running now is the one waited for.
            if (m_running && !what.isEmpty()) {
                // The log is written without the mutex, so the worker can finish meanwhile. That
                // loses no wakeup: `wait_for` tests `m_ended` first and returns at once when it is
                // already set.
                lock.unlock();
                SystemLog::write(QStringLiteral("%1: the quit waits up to %2 s for %3")
                                     .arg(m_label, QString::number(double(bound.count()) / 1000.0), what));
                lock.lock();
            }
            ended = m_endedWake.wait_for(lock, bound, [this] { return m_ended; });
        }
    }
    if (!m_thread.joinable()) return true;
    // `m_ended` is the last thing `run` sets before returning, so this join is short. Called from
    // the worker itself, `ended` stays false and the thread is detached.
    if (ended) {
        m_thread.join();
        return true;
    }
    m_thread.detach();
    if (!what.isEmpty())
        SystemLog::write(
            QStringLiteral("%1: quit without waiting for %2, which did not end").arg(m_label, what));
    return false;
}

void SerialQueue::stopWithTheApplication(std::chrono::milliseconds bound, const QString &what)
{
    if (!QCoreApplication::instance()) return;
    ProcessEnd::stopAtEnd(bound,
                          [this, what](std::chrono::milliseconds left) { return stopAtQuit(left, what); });
}

void SerialQueue::async(std::function<void()> work)
{
    asyncAfter(std::chrono::milliseconds(0), std::move(work));
}

void SerialQueue::asyncAfter(std::chrono::milliseconds delay, std::function<void()> work)
{
    (void)submit(delay, std::move(work));
}

bool SerialQueue::submit(std::chrono::milliseconds delay, std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        // A stopped queue's worker has gone, or goes: the work is dropped (after the lock).
        if (m_stopping) return false;
        // Work without a delay gets the smallest time there is, so it sorts ahead of delayed work,
        // even overdue work. Two such items numbered 7 and 8 share that time and run as 7, then 8.
        const auto due = delay.count() > 0 ? Clock::now() + delay : Clock::time_point::min();
        m_work.emplace(std::make_pair(due, m_sequence++), std::move(work));
    }
    m_wake.notify_all();
    return true;
}

void SerialQueue::sync(const std::function<void()> &work)
{
    if (isCurrent()) {
        work();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneWake;
    bool done = false;
    const bool taken = submit(std::chrono::milliseconds(0), [&] {
        work();
        // Notifying under the lock keeps the caller from returning, and destroying these locals,
        // before `notify_all` is through with them.
        std::lock_guard lock(doneMutex);
        done = true;
        doneWake.notify_all();
    });
    // A refused item would never set `done`, and the wait below would not end.
    if (!taken) return;
    std::unique_lock lock(doneMutex);
    doneWake.wait(lock, [&] { return done; });
}

bool SerialQueue::isCurrent() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

void SerialQueue::run()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        if (m_stopping) {
            m_ended = true;
            m_endedWake.notify_all();
            return;
        }
        if (m_work.empty()) {
            m_wake.wait(lock);
            continue;
        }
        auto first = m_work.begin();
        const auto due = first->first.first;
        // The wait can end early because of a stop or an item due sooner, so the loop starts over
        // and looks at the first entry again.
        if (due != Clock::time_point::min() && due > Clock::now()) {
            m_wake.wait_until(lock, due);
            continue;
        }
        // The item leaves the map before the lock is released, because a submit or a stop may
        // change the map while it runs.
        std::function<void()> work = std::move(first->second);
        m_work.erase(first);
        m_running = true;
        lock.unlock();
        work();
        // What the work held goes before the queue says it is done with it.
        work = nullptr;
        lock.lock();
        m_running = false;
    }
}

} // namespace tessel
