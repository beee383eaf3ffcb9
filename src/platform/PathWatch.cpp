#include "platform/PathWatch.h"

#include "platform/StampPoller.h"
#include "platform/SystemLog.h"

#include <QFile>
#include <QMutex>
#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tessel {

namespace {
// What Qt's watcher asks inotify for, so that the same changes are told.
constexpr uint32_t pathWatchFolderMask = IN_ATTRIB | IN_MOVE | IN_CREATE | IN_DELETE | IN_DELETE_SELF;
constexpr uint32_t pathWatchFileMask = IN_ATTRIB | IN_MODIFY | IN_MOVE | IN_MOVE_SELF | IN_DELETE_SELF;
constexpr uint32_t pathWatchGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

// Said once a process: every watch meets the same refusal.
void pathWatchSayRefused(int error)
{
    static std::atomic<bool> said = false;
    if (said.exchange(true)) return;
    SystemLog::write(QStringLiteral("PathWatch: inotify refused a watch (%1); such files and folders are "
                                    "looked at every %2 s instead")
                         .arg(QString::fromLocal8Bit(std::strerror(error)))
                         .arg(PathWatch::pollMs / 1000));
}
} // namespace

// The paths looked at by their stamps, shared with the looks on the poller's thread: the watcher may go
// while one runs.
struct PathWatch::Polled
{
    struct Path
    {
        quint64 serial = 0;
        QByteArray local; // the path as the kernel takes it
        bool directory = false;
        Stamp stamp;
    };

    QMutex lock;
    PathWatch *owner = nullptr;
    std::vector<Path> paths; // in the order added
};

PathWatch::PathWatch(QObject *parent) : QObject(parent), m_polled(std::make_shared<Polled>())
{
    m_polled->owner = this;
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        pathWatchSayRefused(errno);
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PathWatch::readEvents);
}

PathWatch::~PathWatch()
{
    {
        QMutexLocker lock(&m_polled->lock);
        m_polled->owner = nullptr;
    }
    if (m_pollKey) StampPoller::shared().remove(m_pollKey);
    if (m_fd >= 0) ::close(m_fd);
}

bool PathWatch::addPath(const QString &path)
{
    return addPaths({path}).isEmpty();
}

QStringList PathWatch::addPaths(const QStringList &paths)
{
    QStringList left;
    for (const QString &path : paths) {
        Watched watched;
        Stamp stamp;
        if (path.isEmpty() || m_watched.contains(path) ||
            !FileStamp::read(path, FileStamp::nowNs(), &stamp)) {
            left.append(path);
            continue;
        }
        watched.directory = S_ISDIR(stamp.mode);
        if (m_fd >= 0) {
            watched.wd = inotify_add_watch(m_fd, QFile::encodeName(path).constData(),
                                           watched.directory ? pathWatchFolderMask : pathWatchFileMask);
            if (watched.wd < 0 && errno != ENOSPC && errno != ENOMEM) {
                // Gone meanwhile, or not the user's to watch: left out, as Qt leaves it.
                left.append(path);
                continue;
            }
            // The user's watches are used up: the path's stamp is looked at instead.
            if (watched.wd < 0) pathWatchSayRefused(errno);
        }
        watched.serial = ++m_serials;
        if (watched.wd >= 0) {
            m_byWd.insert(watched.wd, path);
        } else {
            QMutexLocker lock(&m_polled->lock);
            m_polled->paths.push_back({watched.serial, QFile::encodeName(path), watched.directory, stamp});
        }
        m_watched.insert(path, watched);
        m_order.append(path);
        if (watched.wd < 0 && !m_pollKey)
            m_pollKey = StampPoller::shared().add(std::chrono::milliseconds(pollMs),
                                                  [polled = m_polled] { look(*polled); });
    }
    return left;
}

bool PathWatch::removePath(const QString &path)
{
    return removePaths({path}).isEmpty();
}

QStringList PathWatch::removePaths(const QStringList &paths)
{
    QStringList left;
    for (const QString &path : paths) {
        if (!m_watched.contains(path))
            left.append(path);
        else
            forget(path);
    }
    return left;
}

void PathWatch::forget(const QString &path)
{
    const auto it = m_watched.find(path);
    if (it == m_watched.end()) return;
    const int wd = it->wd;
    const quint64 serial = it->serial;
    m_watched.erase(it);
    m_order.removeOne(path);
    if (wd >= 0) {
        m_byWd.remove(wd, path);
        // inotify answers one descriptor for one file, whatever the path it was asked by.
        if (!m_byWd.contains(wd)) inotify_rm_watch(m_fd, wd);
        return;
    }
    bool polls = false;
    {
        QMutexLocker lock(&m_polled->lock);
        std::erase_if(m_polled->paths, [serial](const Polled::Path &p) { return p.serial == serial; });
        polls = !m_polled->paths.empty();
    }
    if (!polls && m_pollKey) StampPoller::shared().remove(std::exchange(m_pollKey, 0));
}

QStringList PathWatch::files() const
{
    QStringList out;
    for (const QString &path : m_order)
        if (!m_watched.value(path).directory) out.append(path);
    return out;
}

QStringList PathWatch::directories() const
{
    QStringList out;
    for (const QString &path : m_order)
        if (m_watched.value(path).directory) out.append(path);
    return out;
}

QStringList PathWatch::polled() const
{
    QStringList out;
    for (const QString &path : m_order)
        if (m_watched.value(path).wd < 0) out.append(path);
    return out;
}

void PathWatch::readEvents()
{
    // One notice a path for all that was queued, as Qt's watcher gives.
    QList<int> order;
    QHash<int, uint32_t> masks;
    bool overflow = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto *ev = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + ev->len);
            if (ev->mask & IN_Q_OVERFLOW) {
                overflow = true;
                continue;
            }
            if (!masks.contains(ev->wd)) order.append(ev->wd);
            masks[ev->wd] |= ev->mask;
        }
    }
    if (overflow) {
        // Notices were lost: every path may have changed.
        for (auto it = m_byWd.cbegin(); it != m_byWd.cend(); ++it)
            if (!masks.contains(it.key())) order.append(it.key());
    }
    QList<std::pair<QString, bool>> told;
    for (const int wd : std::as_const(order)) {
        const uint32_t mask = masks.value(wd);
        for (const QString &path : m_byWd.values(wd)) {
            told.append({path, m_watched.value(path).directory});
            if (mask & pathWatchGone) forget(path);
        }
    }
    // Told once the books are straight: an owner adds or removes paths from its slot.
    for (const auto &[path, directory] : std::as_const(told)) {
        if (directory)
            emit directoryChanged(path);
        else
            emit fileChanged(path);
    }
}

void PathWatch::look(Polled &polled)
{
    // Read without the lock, which the watcher's thread takes: a stat may wait on a slow file system.
    std::vector<Polled::Path> paths;
    {
        QMutexLocker lock(&polled.lock);
        if (!polled.owner) return;
        paths = polled.paths;
    }
    const qint64 lookNs = FileStamp::nowNs();
    QList<Told> told;
    for (Polled::Path &path : paths) {
        struct stat st
        {
        };
        if (::stat(path.local.constData(), &st) != 0 || S_ISDIR(st.st_mode) != path.directory) {
            told.append({path.serial, true});
            continue;
        }
        const Stamp now = FileStamp::of(st, lookNs);
        if (!now.sameAs(path.stamp) || (path.stamp.fresh && !now.fresh)) told.append({path.serial, false});
        path.stamp = now;
    }
    QMutexLocker lock(&polled.lock);
    // The stamps read, kept for the paths still looked at (a fresh one may since have settled).
    for (Polled::Path &kept : polled.paths)
        for (const Polled::Path &read : paths)
            if (read.serial == kept.serial) kept.stamp = read.stamp;
    // Nothing changed, as in most looks: the watcher's thread sleeps on.
    if (told.isEmpty()) return;
    // A path gone is looked at no more; its watcher forgets it when told.
    std::erase_if(polled.paths, [&told](const Polled::Path &p) {
        return std::any_of(told.cbegin(), told.cend(),
                           [&p](const Told &t) { return t.gone && t.serial == p.serial; });
    });
    if (PathWatch *owner = polled.owner)
        QMetaObject::invokeMethod(
            owner, [owner, told] { owner->tell(told); }, Qt::QueuedConnection);
}

void PathWatch::tell(const QList<Told> &told)
{
    QList<std::pair<QString, bool>> out;
    QStringList gone;
    for (const Told &t : told) {
        // A path removed (or removed and added again) since the look is not told of.
        for (const QString &path : std::as_const(m_order)) {
            const Watched watched = m_watched.value(path);
            if (watched.serial != t.serial) continue;
            out.append({path, watched.directory});
            if (t.gone) gone.append(path);
            break;
        }
    }
    for (const QString &path : std::as_const(gone))
        forget(path);
    // Told once the books are straight: an owner adds or removes paths from its slot.
    for (const auto &[path, directory] : std::as_const(out)) {
        if (directory)
            emit directoryChanged(path);
        else
            emit fileChanged(path);
    }
}

} // namespace tessel
