#include "platform/BootTimer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace tessel {

namespace {
constexpr qint64 bootNsPerSecond = 1'000'000'000;
} // namespace

BootTimer::BootTimer(QObject *parent) : QObject(parent)
{
    m_fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd < 0) {
        m_steady = new QTimer(this);
        m_steady->setSingleShot(true);
        m_steady->setTimerType(Qt::PreciseTimer);
        connect(m_steady, &QTimer::timeout, this, [this] {
            m_active = false;
            emit fired();
        });
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    m_notifier->setEnabled(false);
    connect(m_notifier, &QSocketNotifier::activated, this, &BootTimer::expire);
}

BootTimer::~BootTimer()
{
    delete m_notifier;
    if (m_fd >= 0) ::close(m_fd);
}

qint64 BootTimer::nowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * bootNsPerSecond + now.tv_nsec;
}

void BootTimer::start(qint64 ns)
{
    if (m_steady) {
        constexpr qint64 nsPerMs = 1'000'000;
        m_steady->start(int(std::clamp<qint64>(ns / nsPerMs, 0, INT_MAX)));
        m_active = true;
        return;
    }
    // A zero value would disarm the timer: the shortest limit is one nanosecond, which has passed by the
    // time the loop looks again.
    const qint64 wait = ns > 0 ? ns : 1;
    itimerspec spec{};
    spec.it_value.tv_sec = time_t(wait / bootNsPerSecond);
    spec.it_value.tv_nsec = long(wait % bootNsPerSecond);
    if (::timerfd_settime(m_fd, 0, &spec, nullptr) != 0) {
        // Only a limit beyond what the clock holds is refused: such a limit is never reached.
        m_active = false;
        return;
    }
    m_active = true;
    m_notifier->setEnabled(true);
}

void BootTimer::stop()
{
    m_active = false;
    if (m_steady) {
        m_steady->stop();
        return;
    }
    const itimerspec disarm{};
    ::timerfd_settime(m_fd, 0, &disarm, nullptr);
    m_notifier->setEnabled(false);
}

void BootTimer::expire()
{
    quint64 expirations = 0;
    // Nothing to read means a rearm raced the notifier: the new limit has not passed yet.
    if (::read(m_fd, &expirations, sizeof expirations) != ssize_t(sizeof expirations)) return;
    m_notifier->setEnabled(false);
    m_active = false;
    emit fired();
}

} // namespace tessel
