#include "calendar/store/LateFileReads.h"

#include "platform/ProcessEnd.h"
#include "platform/SystemLog.h"

#include <QList>
#include <QMutex>
#include <QSet>
#include <QThreadPool>
#include <QWaitCondition>

#include <utility>

namespace tessel::calendar {

struct LateFileReads::State
{
    QMutex lock;
    std::atomic<bool> cancel = false;
    QSet<QString> running;
    QHash<QString, Result> done;
    std::function<void()> ready;
};

namespace {
// How long the quit waits for a read to stop: it stops at its parse's next line, and a line is bounded.
constexpr std::chrono::milliseconds lateStopBound{2000};

struct LatePool
{
    QMutex lock;
    QThreadPool *pool = nullptr;
    // Every owner's state, for the application's end.
    QList<std::weak_ptr<void>> states;
    bool held = false; // see `holdForTests`
    QWaitCondition released;
};

// Never torn down: an owner kept in a static of its own (the facade's store) goes at the process's
// exit, after statics made later than it, and still wakes the pool's waiters as it goes.
LatePool &latePool()
{
    static LatePool *const shared = new LatePool;
    return *shared;
}
} // namespace

LateFileReads::LateFileReads() : m_state(std::make_shared<State>()) {}

LateFileReads::~LateFileReads()
{
    {
        QMutexLocker lock(&m_state->lock);
        m_state->cancel = true;
        m_state->ready = nullptr;
        m_state->done.clear();
    }
    LatePool &shared = latePool();
    QMutexLocker lock(&shared.lock);
    shared.released.wakeAll();
}

void LateFileReads::holdForTests(bool held)
{
    LatePool &shared = latePool();
    QMutexLocker lock(&shared.lock);
    shared.held = held;
    if (!held) shared.released.wakeAll();
}

const std::atomic<bool> &LateFileReads::stopping()
{
    return ProcessEnd::stopping();
}

void LateFileReads::setReady(std::function<void()> ready)
{
    QMutexLocker lock(&m_state->lock);
    m_state->ready = std::move(ready);
}

void LateFileReads::start(const QString &path, Read read)
{
    if (stopping()) return;
    {
        QMutexLocker lock(&m_state->lock);
        if (m_state->running.contains(path) || m_state->done.contains(path)) return;
        m_state->running.insert(path);
    }
    LatePool &shared = latePool();
    QMutexLocker lock(&shared.lock);
    // Looked at again under the pool's lock, which the quit's stop takes once stopping is set: no read
    // starts after that stop.
    if (stopping()) {
        QMutexLocker stateLock(&m_state->lock);
        m_state->running.remove(path);
        return;
    }
    if (!shared.pool) {
        shared.pool = new QThreadPool;
        shared.pool->setObjectName(QStringLiteral("tessel.calendar.index.late"));
        // One at a time: two large files never stand in memory at once.
        shared.pool->setMaxThreadCount(1);
        ProcessEnd::stopAtEnd(lateStopBound, stopAll);
    }
    shared.states.removeIf([](const std::weak_ptr<void> &held) { return held.expired(); });
    shared.states.append(std::static_pointer_cast<void>(m_state));
    shared.pool->start([state = m_state, path, read = std::move(read)] {
        {
            LatePool &pool = latePool();
            QMutexLocker held(&pool.lock);
            while (pool.held && !state->cancel)
                pool.released.wait(&pool.lock);
        }
        Result result = state->cancel ? nullptr : read(&state->cancel);
        QMutexLocker lock(&state->lock);
        state->running.remove(path);
        if (state->cancel || !result) return;
        state->done.insert(path, std::move(result));
        if (state->ready) state->ready();
    });
}

QHash<QString, LateFileReads::Result> LateFileReads::take()
{
    QHash<QString, Result> out;
    QMutexLocker lock(&m_state->lock);
    out.swap(m_state->done);
    return out;
}

bool LateFileReads::pending(const QString &path) const
{
    QMutexLocker lock(&m_state->lock);
    return m_state->running.contains(path) || m_state->done.contains(path);
}

bool LateFileReads::stopAll(std::chrono::milliseconds left)
{
    LatePool &shared = latePool();
    QThreadPool *pool = nullptr;
    {
        QMutexLocker lock(&shared.lock);
        for (const std::weak_ptr<void> &held : std::as_const(shared.states))
            if (const std::shared_ptr<void> state = held.lock())
                static_cast<State *>(state.get())->cancel = true;
        shared.states.clear();
        shared.released.wakeAll();
        pool = std::exchange(shared.pool, nullptr);
    }
    if (!pool || pool->waitForDone(int(left.count()))) {
        delete pool;
        return true;
    }
    // Its thread still runs and uses it: the pool stays allocated for the rest of the process.
    SystemLog::write(
        QStringLiteral("EventStore: quit without waiting for a calendar file read that did not end"));
    return false;
}

} // namespace tessel::calendar
