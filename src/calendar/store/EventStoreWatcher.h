#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

class QSocketNotifier;

namespace tessel::calendar {

// Watches vdir roots with inotify: every root, account and calendar folder, for files written in
// place (close-write), renamed in or out, created and deleted. New folders are watched as they
// appear and watches are re-armed after renames. A burst of changes ends in one `changed` signal,
// emitted on the thread the watcher lives on (the main thread) after `debounceMs` of quiet.
class EventStoreWatcher : public QObject
{
    Q_OBJECT
public:
    explicit EventStoreWatcher(QObject *parent = nullptr);
    ~EventStoreWatcher() override;

    void setRoots(const QStringList &roots);
    void setDebounceMs(int ms) { m_debounce.setInterval(ms); }
    [[nodiscard]] bool isActive() const { return m_fd >= 0; }
    // The folders watched now (for tests).
    [[nodiscard]] QStringList watchedFolders() const { return m_folders.values(); }

signals:
    void changed();

private:
    void rearm();
    void watchFolder(const QString &path);
    void readEvents();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QStringList m_roots;
    QHash<int, QString> m_folders;
    QTimer m_debounce;
};

} // namespace tessel::calendar
