#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>

class QSocketNotifier;

namespace tessel {
class FolderNotify;
}

namespace tessel::calendar {

class VdirPoll;

// Watches vdir roots with inotify: every root, account and calendar folder, for files written in
// place (close-write), renamed in or out, created and deleted. New folders are watched as they
// appear and watches are re-armed after renames. A burst of changes ends in one `changed` signal,
// emitted on the thread the watcher lives on (the main thread) after `debounceMs` of quiet.
//
// inotify's instances and watches are shared by every program of the user (128 instances by default),
// so it may refuse. The watcher then marks the same folders in a fanotify group (`FolderNotify`), whose
// groups and marks are counted apart, and hears of the same changes from it. Where fanotify refuses too
// (a kernel before 5.13, its own limits used up, a file system without file handles), it looks at the
// trees' stamps instead (`VdirPoll`), every `pollMs`, on the shared `StampPoller` thread, and hands what it
// found back to its own thread only when something changed: the main thread never walks a tree, nor
// wakes for a look that found nothing. A folder's stamp is read each time and its files' when it moved,
// and a slice of the files' each time, so that a file written in place is seen within
// `VdirPoll::sweepLooks` looks (under 45 s at the default interval). Until the first look has taken the
// stamps, and once after it, everything counts as changed.
//
// It also keeps what changed for the event store's index: the files written, moved or removed, and
// whether a folder came, went or changed. `takeChanges` may run on any thread: with inotify or fanotify
// it first reads what the kernel has queued, so a change made before the call is always in its answer;
// while it looks at stamps, the store's own writes (`noteWritten`) are, and another program's follow a
// look.
class EventStoreWatcher : public QObject
{
    Q_OBJECT
public:
    // What changed since the last `takeChanges`.
    struct Changes
    {
        QSet<QString> files;  // paths inside watched folders
        bool folders = false; // look at every folder and file again
    };

    static constexpr int defaultPollMs = 2000;

    explicit EventStoreWatcher(QObject *parent = nullptr);
    ~EventStoreWatcher() override;

    void setRoots(const QStringList &roots);
    void setDebounceMs(int ms) { m_debounce.setInterval(ms); }
    // How often stamps are looked at once inotify refused (tests shorten it). Watcher's thread.
    void setPollMs(int ms);
    [[nodiscard]] bool isActive() const;
    // True once inotify refused an instance or a watch, and fanotify refused too.
    [[nodiscard]] bool polls() const;
    // The folders watched now by inotify (for tests).
    [[nodiscard]] QStringList watchedFolders() const;
    // Every change gathered since the last call.
    [[nodiscard]] Changes takeChanges();
    // Files the event store itself just wrote, moved or removed: without inotify, the next answer of
    // `takeChanges` names them and `changed` follows. Any thread.
    void noteWritten(const QStringList &paths);

signals:
    void changed();

private:
    struct PollLink;

    void rearmLocked();
    void watchFolderLocked(const QString &path);
    void readEvents();
    // Reads the queued events into `m_pending`; true when there were any.
    bool drainLocked();
    bool drainFanotifyLocked();
    void startDebounce();
    // inotify refused: from here on fanotify tells of changes, or where it refuses too, stamps are looked
    // at (any thread; the switch of notifiers runs on the watcher's).
    void refuseLocked(int error);
    // Opens fanotify's group in inotify's place; where it refuses, stamps are looked at from here on.
    bool openFanotifyLocked(int inotifyError);
    // fanotify refused a group or a mark: from here on stamps are looked at.
    void refuseFanotifyLocked(int error);
    // On the watcher's thread: the notifier on fanotify's group, in place of inotify's.
    void startFanotify();
    void startPolling();
    void takeLook(quint64 generation, bool first, const QSet<QString> &files, bool folders);

    mutable QMutex m_lock;
    Changes m_pending;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr; // on inotify's descriptor or fanotify's, whichever tells
    // Once inotify refused: the folders' marks, under `m_lock`. Its notifier is made on the watcher's
    // thread, and a drain under the lock may come first.
    std::unique_ptr<FolderNotify> m_fanotify;
    int m_inotifyRefusal = 0; // errno, as logged
    QStringList m_roots;
    QHash<int, QString> m_folders;
    QTimer m_debounce;

    // Looking at stamps: the flags under `m_lock`, the rest on the watcher's thread.
    bool m_polling = false;
    bool m_stamped = false; // a look has taken the current roots' stamps
    std::chrono::milliseconds m_pollInterval{defaultPollMs};
    quint64 m_pollKey = 0; // the looks' on the poller, once they started
    std::shared_ptr<PollLink> m_link;
    quint64 m_pollGeneration = 0;
};

} // namespace tessel::calendar
