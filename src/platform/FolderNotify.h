#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace tessel {

// A fanotify group that tells of changes to the folders and files marked in it, for the watchers that
// inotify refused: fanotify's groups and marks are counted apart from inotify's instances and watches,
// so a user whose other programs used up inotify's share still has them. Since Linux 5.13 a process
// without privilege may make a group that reports the folder and name of each change (never its
// contents) and mark single folders and files in it (never a whole mount).
//
// Each event names the folder it came through by the folder's file handle, matched here against the
// handle read when the folder was marked, so a marked folder renamed keeps its old name here until it is
// marked again. `FAN_*` masks are the kernel's (sys/fanotify.h).
//
// Used under its owner's lock or on its owner's thread; the owner keeps a socket notifier on `fd()` on
// its own thread and calls `read` when it fires.
class FolderNotify
{
public:
    // One change: `path` is the marked folder or file it is about, `name` the entry inside that folder it
    // names, empty when the change is to `path` itself; `path` is empty for a change to something marked
    // that is no longer known by a path here (marked before a `clear`, or unmarked meanwhile).
    struct Event
    {
        QString path;
        QString name;
        quint64 mask = 0;
    };

    // A group, or null with the kernel's refusal in `error` (an old kernel, no privilege the build asks
    // for, the user's groups used up).
    static std::unique_ptr<FolderNotify> open(int *error);

    ~FolderNotify();
    FolderNotify(const FolderNotify &) = delete;
    FolderNotify &operator=(const FolderNotify &) = delete;

    [[nodiscard]] int fd() const { return m_fd; }
    // Marks `path` for `mask`: 0, or the errno of the failure; `gone` tells one of a path that is not
    // there (or not the user's to read) from a refusal (marks used up, a file system without handles).
    [[nodiscard]] int mark(const QString &path, quint64 mask);
    [[nodiscard]] static bool gone(int error);
    // Drops the mark of `path` (kept while another marked path names the same file).
    void unmark(const QString &path);
    // Drops every mark.
    void clear();
    // Reads what the kernel queued, appending it to `events`; true when there was anything.
    // `overflow` is set when the queue overflowed and changes were lost.
    bool read(QList<Event> *events, bool *overflow);

private:
    struct Marked
    {
        QByteArray key; // the file's handle, with its file system's id
        quint64 mask = 0;
    };

    explicit FolderNotify(int fd) : m_fd(fd) {}

    int m_fd = -1;
    QMultiHash<QByteArray, QString> m_paths; // by file handle
    QHash<QString, Marked> m_marked;         // by path
};

} // namespace tessel
