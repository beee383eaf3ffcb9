#include "platform/FileLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tessel {

FileLock::FileLock(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // Read-only is enough to lock, and opens a folder as well as a file.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    int locked = -1;
    do {
        locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        m_error = errno;
        ::close(fd);
        return;
    }
    m_fd = fd;
}

FileLock::~FileLock()
{
    // Closing the only descriptor of the open file drops the lock.
    if (m_fd >= 0) ::close(m_fd);
}

} // namespace tessel
