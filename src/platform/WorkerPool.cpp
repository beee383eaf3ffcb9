#include "platform/WorkerPool.h"

#include "platform/ProcessEnd.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <pthread.h>

namespace tessel {

namespace {
// Waits on the outside world at once; more of them wait their turn, each still within its own budget.
constexpr int outsideThreads = 4;

// The pool the running thread belongs to, set by the pool's own work.
thread_local const WorkerPool *workerPoolCurrent = nullptr;

WorkerPool *workerPoolShared(const QString &name, int maxThreads)
{
    // Threads are Qt's, and so is the quit that drains them: nothing of this before the application.
    Q_ASSERT(QCoreApplication::instance());
    return new WorkerPool(name, maxThreads);
}

// Drained when the process settles its workers before its teardown.
void workerPoolDrainAtEnd(WorkerPool *pool)
{
    ProcessEnd::stopAtEnd(WorkerPool::drainBound, [pool](std::chrono::milliseconds left) {
        if (pool->drain(left)) return true;
        SystemLog::write(
            QStringLiteral("%1: quit without waiting for work that did not end").arg(pool->name()));
        return false;
    });
}
} // namespace

WorkerPool &WorkerPool::outside()
{
    // Allocated for the whole process: a worker let go at the quit may still come back to it.
    static WorkerPool *pool = [] {
        WorkerPool *made = workerPoolShared(QStringLiteral("tessel.outside"), outsideThreads);
        workerPoolDrainAtEnd(made);
        return made;
    }();
    return *pool;
}

WorkerPool &WorkerPool::compute()
{
    static WorkerPool *pool = [] {
        WorkerPool *made =
            workerPoolShared(QStringLiteral("tessel.compute"), std::max(1, QThread::idealThreadCount() - 1));
        workerPoolDrainAtEnd(made);
        return made;
    }();
    return *pool;
}

WorkerPool::WorkerPool(const QString &name, int maxThreads)
    : m_name(name), m_maxThreads(std::max(1, maxThreads)), m_pool(new QThreadPool)
{
    m_pool->setObjectName(name);
    m_pool->setMaxThreadCount(m_maxThreads);
}

WorkerPool::~WorkerPool()
{
    if (!drain(drainBound))
        SystemLog::write(QStringLiteral("%1: let go with work that did not end").arg(m_name));
}

void WorkerPool::start(std::function<void()> work)
{
    QMutexLocker lock(&m_mutex);
    if (!m_pool) return;
    m_pool->start([this, work = std::move(work)] {
        enterThread();
        work();
    });
}

bool WorkerPool::waitForDone(std::chrono::milliseconds bound)
{
    QThreadPool *pool = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        pool = m_pool;
    }
    if (!pool) return true;
    return pool->waitForDone(bound.count() < 0 ? -1 : int(bound.count()));
}

bool WorkerPool::drain(std::chrono::milliseconds bound)
{
    QThreadPool *pool = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        pool = std::exchange(m_pool, nullptr);
    }
    if (!pool) return true;
    pool->clear();
    if (isCurrent() || !pool->waitForDone(int(bound.count()))) {
        // Its threads still run work and use it: the pool stays allocated for the rest of the process.
        return false;
    }
    delete pool;
    return true;
}

bool WorkerPool::isCurrent() const
{
    return workerPoolCurrent == this;
}

void WorkerPool::enterThread() const
{
    if (workerPoolCurrent == this) return;
    workerPoolCurrent = this;
    // Thread names are at most 15 bytes; the tail of the name tells the pools apart best.
    const QByteArray name = m_name.toUtf8().right(15);
    pthread_setname_np(pthread_self(), name.constData());
}

} // namespace tessel
