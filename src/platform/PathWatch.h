#pragma once

#include "platform/FileStamp.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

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
        int wd = -1; // inotify's, or -1 while its stamp is looked at
        Stamp stamp;
    };

    void readEvents();
    void look();
    void forget(const QString &path);

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QStringList m_order;               // every path, in the order added
    QHash<QString, Watched> m_watched; // by path
    QMultiHash<int, QString> m_byWd;
    QTimer m_poll;
};

} // namespace tessel
