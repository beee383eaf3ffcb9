#pragma once

#include "platform/FileStamp.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

struct stat;

namespace tessel::calendar {

// The vdir trees as their stamps show them, for a watcher that inotify refused: each look tells what
// changed since the look before, as inotify would have (the files written, moved or removed, and
// whether a folder came, went or changed its mode).
//
// A look costs a stat of each root, account and calendar folder; only a folder whose own stamp moved
// (a file made, renamed or removed in it) is listed again and its files' stamps read. A file written
// in place leaves its folder's stamp alone, so a look asked for `everyFile` reads every file's stamp.
// A stamp as new as the file system's clock may hide a second change made within the same tick: such a
// folder is listed again at the next look, and such a file named once more once its stamp has settled.
//
// A plain value without a thread of its own: one look at a time, on whichever thread runs it (the
// watcher's worker). Paths are named as the watcher names them: the root as given, then each folder's
// absolute path and a file's name after it.
class VdirPoll
{
public:
    struct Found
    {
        QSet<QString> files;
        bool folders = false;
    };

    explicit VdirPoll(QStringList roots);

    // The first look takes the stamps and finds nothing.
    [[nodiscard]] Found look(bool everyFile);
    [[nodiscard]] bool taken() const { return m_taken; }

private:
    using Stamp = FileStamp;
    struct Folder
    {
        Stamp stamp;
        int depth = 0;                  // 0 a root, 1 an account, 2 a calendar
        QStringList folders;            // the folders in it, as last listed (in a calendar, their names)
        QHash<QByteArray, Stamp> files; // a calendar folder's files by name, as last listed
        bool settling = false;          // one of them is fresh
    };

    // Looks at the folder `path` at `depth` and below, into `now`; notes what changed in `found`.
    void lookAt(const QString &path, int depth, bool everyFile, QHash<QString, Folder> &now, Found &found);
    void listFiles(const QString &path, const Folder *before, Folder &folder, Found &found) const;

    const QStringList m_roots;
    QHash<QString, Folder> m_folders;
    bool m_taken = false;
    qint64 m_lookNs = 0; // the clock when the look began
};

} // namespace tessel::calendar
