#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

class QSocketNotifier;

namespace tessel::calendar {

// Watches vdir roots with inotify: every root, account and calendar folder, for files written in
// place (close-write), renamed in or out, created and deleted. New folders are watched as they
// appear and watches are re-armed after renames. A burst of changes ends in one `changed` signal,
// emitted on the thread the watcher lives on (the main thread) after `debounceMs` of quiet.
//
// It also keeps what changed for the event store's index: the files written, moved or removed, and
// whether a folder came, went or changed. `takeChanges` may run on any thread: it first reads what
// the kernel has queued, so a change made before the call is always in its answer.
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

    explicit EventStoreWatcher(QObject *parent = nullptr);
    ~EventStoreWatcher() override;

    void setRoots(const QStringList &roots);
    void setDebounceMs(int ms) { m_debounce.setInterval(ms); }
    [[nodiscard]] bool isActive() const { return m_fd >= 0; }
    // The folders watched now (for tests).
    [[nodiscard]] QStringList watchedFolders() const;
    // Every change gathered since the last call; without inotify, always "everything".
    [[nodiscard]] Changes takeChanges();

signals:
    void changed();

private:
    void rearmLocked();
    void watchFolderLocked(const QString &path);
    void readEvents();
    // Reads the queued events into `m_pending`; true when there were any.
    bool drainLocked();
    void startDebounce();

    mutable QMutex m_lock;
    Changes m_pending;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QStringList m_roots;
    QHash<int, QString> m_folders;
    QTimer m_debounce;
};

} // namespace tessel::calendar
