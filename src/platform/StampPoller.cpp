#include "platform/StampPoller.h"

#include "platform/ProcessEnd.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>

#include <pthread.h>

namespace tessel {

namespace {
// A look due within this share of its interval runs in the wake of one due before it: watchers with the
// same interval soon share one wake-up.
constexpr int stampPollerShareDivisor = 4;
} // namespace

StampPoller &StampPoller::shared()
{
    // Allocated for the whole process: a thread let go at the quit may still come back to it.
    static StampPoller *poller = [] {
        // Its looks tell watchers through the event loop: nothing of this before the application.
        Q_ASSERT(QCoreApplication::instance());
        auto *made = new StampPoller;
        ProcessEnd::stopAtEnd(ProcessEnd::usualBound, [made](std::chrono::milliseconds left) {
            if (made->stop(left)) return true;
            SystemLog::write(QStringLiteral("StampPoller: quit without waiting for a look that did not end"));
            return false;
        });
        return made;
    }();
    return *poller;
}

StampPoller::StampPoller() : m_thread([this] { run(); }) {}

StampPoller::~StampPoller()
{
    stop(ProcessEnd::usualBound);
}

quint64 StampPoller::add(std::chrono::milliseconds interval, Look look)
{
    QMutexLocker lock(&m_lock);
    const quint64 key = m_nextKey++;
    m_entries.insert(key, Entry{interval, Clock::now() + interval, std::make_shared<Look>(std::move(look))});
    m_wake.wakeOne();
    return key;
}

void StampPoller::remove(quint64 key)
{
    QMutexLocker lock(&m_lock);
    m_entries.remove(key);
}

void StampPoller::setInterval(quint64 key, std::chrono::milliseconds interval)
{
    QMutexLocker lock(&m_lock);
    const auto it = m_entries.find(key);
    if (it == m_entries.end()) return;
    it->interval = interval;
    it->due = std::min(it->due, Clock::now() + interval);
    m_wake.wakeOne();
}

void StampPoller::lookNow(quint64 key)
{
    QMutexLocker lock(&m_lock);
    const auto it = m_entries.find(key);
    if (it == m_entries.end()) return;
    it->due = Clock::now();
    m_wake.wakeOne();
}

bool StampPoller::stop(std::chrono::milliseconds bound)
{
    {
        QMutexLocker lock(&m_lock);
        if (!m_thread.joinable()) return m_done;
        m_stopping = true;
        m_entries.clear();
        m_wake.wakeOne();
        const QDeadlineTimer deadline(bound);
        while (!m_done && m_ended.wait(&m_lock, deadline)) {
        }
        if (!m_done) {
            // Held up in a look: let go, never waited for again.
            m_thread.detach();
            return false;
        }
    }
    m_thread.join();
    return true;
}

void StampPoller::run()
{
    pthread_setname_np(pthread_self(), "tessel.stamps");
    QMutexLocker lock(&m_lock);
    while (!m_stopping) {
        Clock::time_point next = Clock::time_point::max();
        for (const Entry &entry : std::as_const(m_entries))
            next = std::min(next, entry.due);
        Clock::time_point now = Clock::now();
        if (next > now) {
            if (next == Clock::time_point::max())
                m_wake.wait(&m_lock);
            else
                m_wake.wait(&m_lock,
                            QDeadlineTimer(std::chrono::ceil<std::chrono::milliseconds>(next - now)));
            continue;
        }
        // Every look due now, and those due a little later, in this wake.
        QList<std::shared_ptr<Look>> looks;
        for (Entry &entry : m_entries) {
            if (entry.due > now + entry.interval / stampPollerShareDivisor) continue;
            entry.due = now + entry.interval;
            looks.append(entry.look);
        }
        lock.unlock();
        for (const std::shared_ptr<Look> &look : std::as_const(looks))
            (*look)();
        lock.relock();
    }
    m_done = true;
    m_ended.wakeAll();
}

} // namespace tessel
