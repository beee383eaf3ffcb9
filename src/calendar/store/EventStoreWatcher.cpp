#include "calendar/store/EventStoreWatcher.h"

#include "calendar/store/VdirPoll.h"
#include "platform/FolderNotify.h"
#include "platform/StampPoller.h"
#include "platform/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace tessel::calendar {

namespace {
constexpr uint32_t watcherMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE |
                                 IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB;
// The same changes, as fanotify names them: a folder's own and its files', and its subfolders' too.
constexpr quint64 watcherFanotifyMask = FAN_CLOSE_WRITE | FAN_MOVED_TO | FAN_MOVED_FROM | FAN_CREATE |
                                        FAN_DELETE | FAN_DELETE_SELF | FAN_MOVE_SELF | FAN_ATTRIB |
                                        FAN_ONDIR | FAN_EVENT_ON_CHILD;
constexpr int watcherDefaultDebounceMs = 150;
// Files a look names to the store at most; past it, every folder counts as changed.
constexpr qsizetype pollNamedFilesMax = 64;

QString watcherError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Said once a process: every store's watcher meets the same refusal.
void watcherSayFanotify(int inotifyError)
{
    static std::atomic<bool> said = false;
    if (said.exchange(true)) return;
    SystemLog::write(
        QStringLiteral("EventStore: inotify refused to watch the calendar folders (%1); fanotify "
                       "tells of their changes instead")
            .arg(watcherError(inotifyError)));
}

void watcherSayStamps(int inotifyError, int fanotifyError)
{
    static std::atomic<bool> said = false;
    if (said.exchange(true)) return;
    SystemLog::write(QStringLiteral("EventStore: inotify refused to watch the calendar folders (%1), and "
                                    "fanotify too (%2); their stamps are looked at every %3 s instead")
                         .arg(watcherError(inotifyError), watcherError(fanotifyError))
                         .arg(EventStoreWatcher::defaultPollMs / 1000));
}
} // namespace

// What a look on the poller reaches its watcher through: the watcher may go while a look runs.
struct EventStoreWatcher::PollLink
{
    QMutex lock;
    EventStoreWatcher *owner = nullptr;
    std::shared_ptr<VdirPoll> poll; // the stamps of the watcher's current roots
    quint64 generation = 0;         // the watcher's current roots

    // On the poller's thread: a look at the current roots, its news handed to the watcher's thread.
    void look();
};

void EventStoreWatcher::PollLink::look()
{
    std::shared_ptr<VdirPoll> current;
    quint64 looked = 0;
    {
        QMutexLocker locker(&lock);
        current = poll;
        looked = generation;
    }
    if (!current) return;
    // The poller runs one look at a time: nothing else uses `current` meanwhile.
    const bool first = !current->taken();
    VdirPoll::Found found = current->look();
    // A look that found nothing, as most do, leaves the watcher's thread asleep; one of roots since
    // replaced is dropped (the new roots' first look is on its way).
    if (!first && !found.folders && found.files.isEmpty()) return;
    QMutexLocker locker(&lock);
    if (EventStoreWatcher *watcher = owner; watcher && looked == generation)
        QMetaObject::invokeMethod(
            watcher,
            [watcher, looked, first, found = std::move(found)] {
                watcher->takeLook(looked, first, found.files, found.folders);
            },
            Qt::QueuedConnection);
}

EventStoreWatcher::EventStoreWatcher(QObject *parent) : QObject(parent), m_link(std::make_shared<PollLink>())
{
    m_link->owner = this;
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(watcherDefaultDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &EventStoreWatcher::changed);
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &EventStoreWatcher::readEvents);
    } else {
        const int error = errno;
        QMutexLocker lock(&m_lock);
        // The folders are marked, or the looks start, with the roots.
        if (openFanotifyLocked(error)) {
            lock.unlock();
            startFanotify();
        }
    }
}

EventStoreWatcher::~EventStoreWatcher()
{
    {
        QMutexLocker lock(&m_link->lock);
        m_link->owner = nullptr;
    }
    if (m_pollKey) StampPoller::shared().remove(m_pollKey);
    if (m_fd >= 0) ::close(m_fd);
}

void EventStoreWatcher::setRoots(const QStringList &roots)
{
    {
        QMutexLocker lock(&m_lock);
        m_roots = roots;
        m_pending.folders = true;
        if (!m_polling) {
            rearmLocked();
            return;
        }
    }
    if (QThread::currentThread() == thread())
        startPolling();
    else
        QMetaObject::invokeMethod(this, &EventStoreWatcher::startPolling, Qt::QueuedConnection);
}

void EventStoreWatcher::setPollMs(int ms)
{
    m_pollInterval = std::chrono::milliseconds(ms);
    if (m_pollKey) StampPoller::shared().setInterval(m_pollKey, m_pollInterval);
}

bool EventStoreWatcher::isActive() const
{
    QMutexLocker lock(&m_lock);
    return m_fd >= 0 || m_fanotify || m_polling;
}

bool EventStoreWatcher::polls() const
{
    QMutexLocker lock(&m_lock);
    return m_polling;
}

QStringList EventStoreWatcher::watchedFolders() const
{
    QMutexLocker lock(&m_lock);
    return m_folders.values();
}

EventStoreWatcher::Changes EventStoreWatcher::takeChanges()
{
    QMutexLocker lock(&m_lock);
    if (m_polling) {
        if (!m_stamped) {
            m_pending = Changes{};
            return Changes{{}, true};
        }
    } else if (m_fanotify) {
        if (drainFanotifyLocked()) startDebounce();
    } else if (m_fd < 0) {
        return Changes{{}, true};
    } else if (drainLocked()) {
        startDebounce();
    }
    Changes out = std::move(m_pending);
    m_pending = Changes{};
    return out;
}

void EventStoreWatcher::noteWritten(const QStringList &paths)
{
    {
        QMutexLocker lock(&m_lock);
        // inotify or fanotify tells of them itself.
        if (!m_polling || paths.isEmpty()) return;
        for (const QString &path : paths)
            m_pending.files.insert(path);
    }
    startDebounce();
}

void EventStoreWatcher::startDebounce()
{
    if (QThread::currentThread() == thread())
        m_debounce.start();
    else
        QMetaObject::invokeMethod(
            this, [this] { m_debounce.start(); }, Qt::QueuedConnection);
}

void EventStoreWatcher::watchFolderLocked(const QString &path)
{
    if (m_polling) return;
    if (m_fanotify) {
        // A folder gone meanwhile is heard of in its parent; one fanotify cannot mark would never be.
        if (const int error = m_fanotify->mark(path, watcherFanotifyMask);
            error != 0 && !FolderNotify::gone(error))
            refuseFanotifyLocked(error);
        return;
    }
    if (m_fd < 0) return;
    const int wd = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), watcherMask | IN_ONLYDIR);
    if (wd >= 0)
        m_folders.insert(wd, path);
    else if (errno == ENOSPC || errno == ENOMEM)
        // The user's watches are used up: a folder left unwatched would never be heard of.
        refuseLocked(errno);
}

bool EventStoreWatcher::openFanotifyLocked(int inotifyError)
{
    m_inotifyRefusal = inotifyError;
    int error = 0;
    m_fanotify = FolderNotify::open(&error);
    if (m_fanotify) {
        watcherSayFanotify(inotifyError);
        return true;
    }
    watcherSayStamps(inotifyError, error);
    m_polling = true;
    m_stamped = false;
    return false;
}

void EventStoreWatcher::refuseLocked(int error)
{
    if (m_polling || m_fanotify) return;
    m_pending.folders = true;
    if (openFanotifyLocked(error))
        QMetaObject::invokeMethod(this, &EventStoreWatcher::startFanotify, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(this, &EventStoreWatcher::startPolling, Qt::QueuedConnection);
}

void EventStoreWatcher::refuseFanotifyLocked(int error)
{
    if (m_polling) return;
    watcherSayStamps(m_inotifyRefusal, error);
    m_polling = true;
    m_stamped = false;
    m_pending.folders = true;
    QMetaObject::invokeMethod(this, &EventStoreWatcher::startPolling, Qt::QueuedConnection);
}

// Root, account and calendar folders: three levels. inotify answers the same descriptor for a
// folder already watched, so re-arming is cheap and idempotent; fanotify's marks are made afresh, so
// that each folder is known by its name now.
void EventStoreWatcher::rearmLocked()
{
    QStringList folders;
    for (const QString &root : m_roots) {
        if (!QFileInfo(root).isDir()) {
            // A root made later (by the access request or a sync program) shows up in its parent.
            const QString parent = QFileInfo(root).absolutePath();
            if (QFileInfo(parent).isDir()) folders.append(parent);
            continue;
        }
        folders.append(root);
        const QDir rootDir(root);
        for (const QFileInfo &account : rootDir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            folders.append(account.absoluteFilePath());
            const QDir accountDir(account.absoluteFilePath());
            for (const QFileInfo &cal : accountDir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
                folders.append(cal.absoluteFilePath());
        }
    }
    if (m_fanotify && !m_polling) m_fanotify->clear();
    for (const QString &folder : std::as_const(folders)) {
        if (m_polling) return;
        const bool hadFanotify = m_fanotify != nullptr;
        watchFolderLocked(folder);
        // inotify refused this one: every folder is marked in fanotify's group instead.
        if (!hadFanotify && m_fanotify) {
            rearmLocked();
            return;
        }
    }
}

void EventStoreWatcher::readEvents()
{
    QMutexLocker lock(&m_lock);
    if (m_polling) return;
    if (m_fanotify ? drainFanotifyLocked() : m_fd >= 0 && drainLocked()) m_debounce.start();
}

bool EventStoreWatcher::drainLocked()
{
    alignas(inotify_event) char buffer[16384];
    bool folderChanged = false;
    bool any = false;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto *ev = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + ev->len);
            if (ev->mask & IN_Q_OVERFLOW) {
                // Events were lost: nothing said can be trusted.
                folderChanged = any = true;
                continue;
            }
            if (ev->mask & IN_IGNORED) {
                m_folders.remove(ev->wd);
                folderChanged = true;
                continue;
            }
            any = true;
            if (ev->mask & (IN_ISDIR | IN_DELETE_SELF | IN_MOVE_SELF) || ev->len == 0) {
                // A folder came, went, moved or changed its own mode.
                folderChanged = true;
                continue;
            }
            const auto folder = m_folders.constFind(ev->wd);
            if (folder == m_folders.cend()) {
                folderChanged = true;
                continue;
            }
            m_pending.files.insert(*folder + QLatin1Char('/') + QFile::decodeName(ev->name));
        }
    }
    if (folderChanged) {
        m_pending.folders = true;
        rearmLocked();
    }
    return any || folderChanged;
}

bool EventStoreWatcher::drainFanotifyLocked()
{
    QList<FolderNotify::Event> events;
    bool overflow = false;
    if (!m_fanotify->read(&events, &overflow)) return false;
    // Changes lost, or a folder that came, went, moved or changed its own mode.
    bool folderChanged = overflow;
    for (const FolderNotify::Event &event : std::as_const(events)) {
        if (event.path.isEmpty() || event.name.isEmpty() ||
            (event.mask & (FAN_ONDIR | FAN_DELETE_SELF | FAN_MOVE_SELF)))
            folderChanged = true;
        else
            m_pending.files.insert(event.path + QLatin1Char('/') + event.name);
    }
    if (folderChanged) {
        m_pending.folders = true;
        rearmLocked();
    }
    return true;
}

// Once inotify refused: fanotify's group tells from here on, and inotify's descriptor goes.
void EventStoreWatcher::startFanotify()
{
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    QMutexLocker lock(&m_lock);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        m_folders.clear();
    }
    // Refused since, and looking at stamps.
    if (m_polling || !m_fanotify) return;
    m_notifier = new QSocketNotifier(m_fanotify->fd(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EventStoreWatcher::readEvents);
}

// The stamps of the roots as they are now, taken on the poller; a look of the roots before, still
// running, is let finish and its answer dropped.
void EventStoreWatcher::startPolling()
{
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    QStringList roots;
    {
        QMutexLocker lock(&m_lock);
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
            m_folders.clear();
        }
        m_fanotify.reset();
        roots = m_roots;
        m_stamped = false;
        m_pending.folders = true;
    }
    {
        QMutexLocker lock(&m_link->lock);
        m_link->poll = std::make_shared<VdirPoll>(roots);
        m_link->generation = ++m_pollGeneration;
    }
    StampPoller &poller = StampPoller::shared();
    if (!m_pollKey) m_pollKey = poller.add(m_pollInterval, [link = m_link] { link->look(); });
    poller.lookNow(m_pollKey);
}

void EventStoreWatcher::takeLook(quint64 generation, bool first, const QSet<QString> &files, bool folders)
{
    // The roots changed since it looked: the new ones' first look is on its way.
    if (generation != m_pollGeneration) return;
    {
        QMutexLocker lock(&m_lock);
        if (first) {
            // A read made before the stamps were taken may have missed a change made meanwhile.
            m_stamped = true;
            m_pending.folders = true;
        } else {
            m_pending.files.unite(files);
            m_pending.folders = m_pending.folders || folders;
        }
        // The store looks at each file named here on whichever thread reads next, the main thread among
        // them; past a handful it looks at every file's stamp instead, in its reads of events.
        if (m_pending.files.size() > pollNamedFilesMax) {
            m_pending.files.clear();
            m_pending.folders = true;
        }
    }
    if (first || folders || !files.isEmpty()) m_debounce.start();
}

} // namespace tessel::calendar
