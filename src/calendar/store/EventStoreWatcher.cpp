#include "calendar/store/EventStoreWatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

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
    m_roots = roots;
    rearm();
}

void EventStoreWatcher::watchFolder(const QString &path)
{
    if (m_fd < 0) return;
    const int wd = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), watcherMask | IN_ONLYDIR);
    if (wd >= 0) m_folders.insert(wd, path);
}

// Root, account and calendar folders: three levels. inotify answers the same descriptor for a
// folder already watched, so re-arming is cheap and idempotent.
void EventStoreWatcher::rearm()
{
    for (const QString &root : m_roots) {
        if (!QFileInfo(root).isDir()) {
            // A root made later (by the access request or a sync program) shows up in its parent.
            const QString parent = QFileInfo(root).absolutePath();
            if (QFileInfo(parent).isDir()) watchFolder(parent);
            continue;
        }
        watchFolder(root);
        const QDir rootDir(root);
        for (const QFileInfo &account : rootDir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            watchFolder(account.absoluteFilePath());
            const QDir accountDir(account.absoluteFilePath());
            for (const QFileInfo &cal : accountDir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
                watchFolder(cal.absoluteFilePath());
        }
    }
}

void EventStoreWatcher::readEvents()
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
            if (ev->mask & IN_IGNORED) {
                m_folders.remove(ev->wd);
                folderChanged = true;
                continue;
            }
            any = true;
            if (ev->mask & (IN_ISDIR | IN_DELETE_SELF | IN_MOVE_SELF)) folderChanged = true;
        }
    }
    if (folderChanged) rearm();
    if (any || folderChanged) m_debounce.start();
}

} // namespace tessel::calendar
