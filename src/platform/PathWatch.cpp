#include "platform/PathWatch.h"

#include "platform/FolderNotify.h"
#include "platform/StampPoller.h"
#include "platform/SystemLog.h"

#include <QFile>
#include <QMutex>
#include <QSet>
#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/fanotify.h>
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
// The same, as fanotify names them; a folder's mark covers its entries' modes as inotify's does.
constexpr quint64 pathWatchFanotifyFolderMask =
    FAN_ATTRIB | FAN_MOVED_FROM | FAN_MOVED_TO | FAN_CREATE | FAN_DELETE | FAN_DELETE_SELF | FAN_ONDIR;
constexpr quint64 pathWatchFanotifyFileMask = FAN_ATTRIB | FAN_MODIFY | FAN_MOVE_SELF | FAN_DELETE_SELF;
constexpr quint64 pathWatchFanotifyGone = FAN_DELETE_SELF | FAN_MOVE_SELF;

QString pathWatchError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Said once a process: every watch meets the same refusal.
void pathWatchSayFanotify(int inotifyError)
{
    static std::atomic<bool> said = false;
    if (said.exchange(true)) return;
    SystemLog::write(QStringLiteral("PathWatch: inotify refused a watch (%1); fanotify tells of such files "
                                    "and folders instead")
                         .arg(pathWatchError(inotifyError)));
}

void pathWatchSayStamps(int inotifyError, int fanotifyError)
{
    static std::atomic<bool> said = false;
    if (said.exchange(true)) return;
    SystemLog::write(QStringLiteral("PathWatch: inotify refused a watch (%1), and fanotify too (%2); such "
                                    "files and folders are looked at every %3 s instead")
                         .arg(pathWatchError(inotifyError), pathWatchError(fanotifyError))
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
        // fanotify's group is made with the first path.
        m_inotifyRefusal = errno;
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
        int refusal = m_inotifyRefusal;
        if (m_fd >= 0) {
            watched.wd = inotify_add_watch(m_fd, QFile::encodeName(path).constData(),
                                           watched.directory ? pathWatchFolderMask : pathWatchFileMask);
            if (watched.wd < 0 && errno != ENOSPC && errno != ENOMEM) {
                // Gone meanwhile, or not the user's to watch: left out, as Qt leaves it.
                left.append(path);
                continue;
            }
            refusal = errno;
        }
        if (watched.wd < 0) {
            // inotify refused (the user's instances or watches are used up): fanotify marks the path, or
            // where it refuses too, the path's stamp is looked at.
            const int error = markFanotify(path, watched.directory, refusal);
            if (FolderNotify::gone(error)) {
                left.append(path);
                continue;
            }
            watched.fanotify = error == 0;
        }
        watched.serial = ++m_serials;
        if (watched.wd >= 0) {
            m_byWd.insert(watched.wd, path);
        } else if (!watched.fanotify) {
            QMutexLocker lock(&m_polled->lock);
            m_polled->paths.push_back({watched.serial, QFile::encodeName(path), watched.directory, stamp});
        }
        m_watched.insert(path, watched);
        m_order.append(path);
        if (watched.wd < 0 && !watched.fanotify && !m_pollKey)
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
    const bool fanotify = it->fanotify;
    const quint64 serial = it->serial;
    m_watched.erase(it);
    m_order.removeOne(path);
    if (fanotify) {
        m_fanotify->unmark(path);
        return;
    }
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
        if (const Watched watched = m_watched.value(path); watched.wd < 0 && !watched.fanotify)
            out.append(path);
    return out;
}

int PathWatch::markFanotify(const QString &path, bool directory, int inotifyError)
{
    if (!m_fanotify) {
        if (m_fanotifyRefusal != 0) return m_fanotifyRefusal;
        m_fanotify = FolderNotify::open(&m_fanotifyRefusal);
        if (!m_fanotify) {
            pathWatchSayStamps(inotifyError, m_fanotifyRefusal);
            return m_fanotifyRefusal;
        }
        pathWatchSayFanotify(inotifyError);
        m_fanotifyNotifier = new QSocketNotifier(m_fanotify->fd(), QSocketNotifier::Read, this);
        connect(m_fanotifyNotifier, &QSocketNotifier::activated, this, &PathWatch::readFanotify);
    }
    const int error = m_fanotify->mark(path, directory ? pathWatchFanotifyFolderMask | FAN_EVENT_ON_CHILD
                                                       : pathWatchFanotifyFileMask);
    if (error != 0 && !FolderNotify::gone(error)) pathWatchSayStamps(inotifyError, error);
    return error;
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

void PathWatch::readFanotify()
{
    QList<FolderNotify::Event> events;
    bool overflow = false;
    if (!m_fanotify->read(&events, &overflow)) return;
    // One notice a path for all that was queued, as from inotify.
    QStringList order;
    QSet<QString> gone;
    for (const FolderNotify::Event &event : std::as_const(events)) {
        const auto watched = m_watched.constFind(event.path);
        if (watched == m_watched.cend() || !watched->fanotify) continue;
        // The group tells a folder's mark of what a file's mark in it asked for (a write), and inotify
        // would not.
        const quint64 asked = watched->directory ? pathWatchFanotifyFolderMask : pathWatchFanotifyFileMask;
        if (!(event.mask & asked & ~FAN_ONDIR)) continue;
        if (!order.contains(event.path)) order.append(event.path);
        if (event.name.isEmpty() && (event.mask & pathWatchFanotifyGone)) gone.insert(event.path);
    }
    if (overflow) {
        // Notices were lost: every path may have changed.
        for (const QString &path : std::as_const(m_order))
            if (m_watched.value(path).fanotify && !order.contains(path)) order.append(path);
    }
    QList<Told> told;
    for (const QString &path : std::as_const(order))
        told.append({m_watched.value(path).serial, gone.contains(path)});
    tell(told);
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
