#pragma once

#include "platform/FileStamp.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <memory>

class QSocketNotifier;

namespace tessel {

// Tells when one of a few files or folders changes, as QFileSystemWatcher does (and with its calls and
// signals): a file written, its mode changed, replaced or removed; a folder's entries made, renamed or
// removed. A file or folder that goes is told of once and no longer watched; its owner adds it again.
//
// It asks inotify, as Qt does. inotify's instances and watches are shared by every program of the user
// and may be used up, and Qt's watcher then lists each of its folders every second on its thread, the
// names sorted by the locale's collator: milliseconds a second for a small folder, tens for a folder of
// screenshots. A path inotify refuses is looked at here by its stamp instead, every `pollMs`: a stat of
// the path, never a listing (a folder's stamp moves when an entry is made, renamed or removed in it).
// The stats run on the shared `StampPoller` thread, which wakes this watcher's thread only to tell of a
// change.
//
// Made, used and dropped on one thread, which runs an event loop.
class PathWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int pollMs = 2000;

    explicit PathWatch(QObject *parent = nullptr);
    ~PathWatch() override;

    // As QFileSystemWatcher's: false, or the paths left out, for a path that does not exist.
    bool addPath(const QString &path);
    QStringList addPaths(const QStringList &paths);
    bool removePath(const QString &path);
    QStringList removePaths(const QStringList &paths);
    [[nodiscard]] QStringList files() const;
    [[nodiscard]] QStringList directories() const;
    // The paths inotify refused, looked at by their stamps.
    [[nodiscard]] QStringList polled() const;

signals:
    void fileChanged(const QString &path);
    void directoryChanged(const QString &path);

private:
    using Stamp = FileStamp;
    struct Watched
    {
        bool directory = false;
        int wd = -1;        // inotify's, or -1 while its stamp is looked at
        quint64 serial = 0; // this watch of the path, as the looks name it
    };
    struct Polled;
    // What a look found of one path: changed, or gone (or no longer of its kind).
    struct Told
    {
        quint64 serial = 0;
        bool gone = false;
    };

    void readEvents();
    // On the poller's thread: reads the stamps of the paths in `polled`, and tells their watcher of those
    // that changed.
    static void look(Polled &polled);
    void tell(const QList<Told> &told);
    void forget(const QString &path);

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QStringList m_order;               // every path, in the order added
    QHash<QString, Watched> m_watched; // by path
    QMultiHash<int, QString> m_byWd;
    quint64 m_serials = 0;
    std::shared_ptr<Polled> m_polled; // the paths looked at by their stamps, shared with the looks
    quint64 m_pollKey = 0;            // the looks' on the poller, while a path is looked at
};

} // namespace tessel
