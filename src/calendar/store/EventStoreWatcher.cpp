#include "calendar/store/EventStoreWatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>

#include <sys/inotify.h>
#include <unistd.h>

namespace tessel::calendar {

namespace {
constexpr uint32_t watcherMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE |
                                 IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB;
constexpr int watcherDefaultDebounceMs = 150;
} // namespace

EventStoreWatcher::EventStoreWatcher(QObject *parent) : QObject(parent)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(watcherDefaultDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &EventStoreWatcher::changed);
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &EventStoreWatcher::readEvents);
    }
}

EventStoreWatcher::~EventStoreWatcher()
{
    if (m_fd >= 0) ::close(m_fd);
}

void EventStoreWatcher::setRoots(const QStringList &roots)
{
    QMutexLocker lock(&m_lock);
    m_roots = roots;
    m_pending.folders = true;
    rearmLocked();
}

QStringList EventStoreWatcher::watchedFolders() const
{
    QMutexLocker lock(&m_lock);
    return m_folders.values();
}

EventStoreWatcher::Changes EventStoreWatcher::takeChanges()
{
    QMutexLocker lock(&m_lock);
    if (m_fd < 0) return Changes{{}, true};
    if (drainLocked()) startDebounce();
    Changes out = std::move(m_pending);
    m_pending = Changes{};
    return out;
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
    if (m_fd < 0) return;
    const int wd = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), watcherMask | IN_ONLYDIR);
    if (wd >= 0) m_folders.insert(wd, path);
}

// Root, account and calendar folders: three levels. inotify answers the same descriptor for a
// folder already watched, so re-arming is cheap and idempotent.
void EventStoreWatcher::rearmLocked()
{
    for (const QString &root : m_roots) {
        if (!QFileInfo(root).isDir()) {
            // A root made later (by the access request or a sync program) shows up in its parent.
            const QString parent = QFileInfo(root).absolutePath();
            if (QFileInfo(parent).isDir()) watchFolderLocked(parent);
            continue;
        }
        watchFolderLocked(root);
        const QDir rootDir(root);
        for (const QFileInfo &account : rootDir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            watchFolderLocked(account.absoluteFilePath());
            const QDir accountDir(account.absoluteFilePath());
            for (const QFileInfo &cal : accountDir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
                watchFolderLocked(cal.absoluteFilePath());
        }
    }
}

void EventStoreWatcher::readEvents()
{
    QMutexLocker lock(&m_lock);
    if (drainLocked()) m_debounce.start();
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

} // namespace tessel::calendar
