#include "platform/WallClockWatch.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <cerrno>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace tessel {

namespace {
// The timer's limit, from the moment it is armed: far enough ahead that it never runs out.
constexpr time_t wallClockFarAheadSeconds = time_t(100) * 366 * 24 * 3600;
} // namespace

WallClockWatch &WallClockWatch::shared()
{
    static WallClockWatch *watch = new WallClockWatch;
    return *watch;
}

WallClockWatch::WallClockWatch()
{
    m_fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd < 0) return;
    if (!arm()) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WallClockWatch::readable);
}

WallClockWatch::~WallClockWatch()
{
    delete m_notifier;
    if (m_fd >= 0) ::close(m_fd);
}

bool WallClockWatch::arm()
{
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
    itimerspec spec{};
    spec.it_value.tv_sec = now.tv_sec + wallClockFarAheadSeconds;
    return ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
}

void WallClockWatch::readable()
{
    quint64 expirations = 0;
    const ssize_t got = ::read(m_fd, &expirations, sizeof expirations);
    // A set clock cancels the timer: the read fails with ECANCELED and the timer must be armed again
    // to hear of the next one. Anything else (a spurious wake) leaves it armed as it was.
    if (got < 0 && errno == ECANCELED) {
        if (!arm()) m_notifier->setEnabled(false);
        told();
    } else if (got == ssize_t(sizeof expirations)) {
        // The far limit passed: only a set clock gets there.
        if (!arm()) m_notifier->setEnabled(false);
        told();
    }
}

void WallClockWatch::announceSetForTests()
{
    QMetaObject::invokeMethod(this, &WallClockWatch::told, Qt::QueuedConnection);
}

void WallClockWatch::told()
{
    ++m_sets;
    emit clockSet();
}

} // namespace tessel
