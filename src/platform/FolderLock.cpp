#include "platform/FolderLock.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tessel {

namespace {
constexpr qint64 lockPauseNs = 10LL * 1000 * 1000;

// A pause between two tries, never past the deadline.
void lockPause(const QDeadlineTimer &deadline)
{
    const qint64 ns = std::min(lockPauseNs, std::max<qint64>(0, deadline.remainingTimeNSecs()));
    timespec pause{time_t(ns / 1000000000), long(ns % 1000000000)};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}
} // namespace

FolderLock::FolderLock(const QString &folder, QDeadlineTimer deadline)
{
    // The folder itself is locked, so no lock file is left among the person's calendar files.
    m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) return; // the write itself finds and reports what is wrong with the folder
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_state = State::held;
            return;
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return; // no locks on this file system
        if (busyForTests()) busyForTests()(folder);
        if (deadline.hasExpired()) {
            m_state = State::busy;
            return;
        }
        lockPause(deadline);
    }
}

std::function<void(const QString &folder)> &FolderLock::busyForTests()
{
    static std::function<void(const QString &folder)> hook;
    return hook;
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0) ::close(m_fd); // closing the descriptor releases the lock
}

} // namespace tessel
