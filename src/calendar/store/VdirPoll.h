#pragma once

#include "platform/FileStamp.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace tessel::calendar {

// The vdir trees as their stamps show them, for a watcher that inotify refused: each look tells what
// changed since the look before, as inotify would have (the files written, moved or removed, and
// whether a folder came, went or changed its mode).
//
// A look costs a stat of each root, account and calendar folder; only a folder whose own stamp moved
// (a file made, renamed or removed in it) is listed again and its files' stamps read. A file written
// in place leaves its folder's stamp alone: each look also reads the stamps of the next slice of the
// calendar files, by name, without a listing, so that every file's stamp is read within `sweepLooks`
// looks whatever the size of the trees. A stamp as new as the file system's clock may hide a second
// change made within the same tick: such a folder is listed again at the next look, and such a file
// named once more once its stamp has settled.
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

    // Looks in which every calendar file's stamp is read at least once: 44 s at the watcher's interval,
    // so that a file written in place shows within a minute, its read after the watcher's quiet included.
    static constexpr int sweepLooks = 22;

    explicit VdirPoll(QStringList roots);

    // The first look takes the stamps and finds nothing.
    [[nodiscard]] Found look();
    [[nodiscard]] bool taken() const { return m_taken; }

private:
    using Stamp = FileStamp;
    struct File
    {
        QByteArray name;
        Stamp stamp;
    };
    struct Folder
    {
        Stamp stamp;
        int depth = 0;           // 0 a root, 1 an account, 2 a calendar
        QStringList folders;     // the folders in it, as last listed (in a calendar, their names)
        std::vector<File> files; // a calendar folder's files by name, as last listed or read since
        bool settling = false;   // one of them is fresh
        quint64 look = 0;        // the last look that reached it
    };

    // Looks at the folder `path` at `depth` and below; notes what changed in `found`.
    void lookAt(const QString &path, int depth, Found &found);
    void listFiles(const QString &path, Folder &folder, Found &found) const;
    // Reads the stamps of the next slice of the calendar files.
    void sweep(Found &found);
    // Reads the stamps of up to `count` files of `folder` from `m_sweepFile`; how many it read.
    qsizetype sweepFolder(const QString &path, Folder &folder, qsizetype count, Found &found);
    // Whether a file's stamp, read again, tells of a change (or of a fresh stamp that has settled).
    [[nodiscard]] static bool differs(const Stamp &before, const Stamp &now);

    const QStringList m_roots;
    QHash<QString, Folder> m_folders;
    QStringList m_calendars; // the calendar folders, sorted: the sweep's order
    bool m_calendarsMoved = false;
    QString m_sweepFolder; // where the sweep goes on: this folder (or the next one) at this file
    qsizetype m_sweepFile = 0;
    quint64 m_looks = 0;
    bool m_taken = false;
    qint64 m_lookNs = 0; // the clock when the look began
};

} // namespace tessel::calendar
