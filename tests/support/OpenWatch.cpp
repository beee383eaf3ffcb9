/*
 * Watches a folder through inotify and waits for one named file to be opened. The kernel queues
 * events from construction on, so an open that comes before `waitForOpen` is still found. Events
 * read along with or before a match are dropped, so several names have to be awaited in the order
 * of their opens.
 */
#include "support/OpenWatch.h"

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace tessel::test {

OpenWatch::OpenWatch(const QString &folder) : m_fd(::inotify_init1(IN_CLOEXEC))
{
    m_watching = m_fd >= 0 && ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN) >= 0;
}

OpenWatch::~OpenWatch()
{
    if (m_fd >= 0) ::close(m_fd);
}

bool OpenWatch::waitForOpen(const QString &name, int timeoutMs)
{
    if (!m_watching) return false;
    const QDeadlineTimer deadline(timeoutMs);
    alignas(inotify_event) char buffer[4096];
    while (!deadline.hasExpired()) {
        pollfd ready{m_fd, POLLIN, 0};
        if (::poll(&ready, 1, int(std::max<qint64>(deadline.remainingTime(), 1))) <= 0) return false;
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // An event about the folder itself carries no name.
            if (event->len > 0 && QString::fromLocal8Bit(event->name) == name) return true;
            // Events vary in length: a 16-byte header with a name padded to 16 moves on by 32.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return false;
}

} // namespace tessel::test
