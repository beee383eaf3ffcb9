#include "platform/InstanceLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace tessel {

InstanceLock::InstanceLock(QString path) : m_path(std::move(path)) {}

InstanceLock::~InstanceLock()
{
    release();
}

InstanceLock::Taken InstanceLock::take()
{
    if (m_fd >= 0) return Taken::taken;
    m_failure.clear();
    const auto failed = [this](const char *step) {
        m_failure = QStringLiteral("%1 cannot be %2 (%3)")
                        .arg(m_path, QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
        return Taken::failed;
    };
    // Close-on-exec: a program this one starts (a settings tool, the updater's script) must not keep
    // the claim after this process is gone.
    const int fd =
        ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return failed("opened");
    // The lock belongs to this open of the file: a second open, even in this process, is refused it.
    int locked = 0;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const bool elsewhere = errno == EWOULDBLOCK;
        const Taken taken = elsewhere ? Taken::heldElsewhere : failed("locked");
        ::close(fd);
        return taken;
    }
    m_fd = fd;
    return Taken::taken;
}

void InstanceLock::release()
{
    if (m_fd < 0) return;
    // Closing the only open of the file lets go of its lock.
    ::close(m_fd);
    m_fd = -1;
}

} // namespace tessel
