#pragma once

#include <QString>
#include <QtGlobal>

struct stat;

namespace tessel {

// What a stat of a file or folder tells of a change to it: a change that keeps every field (size, both
// stamps, inode, mode, owner) is one no watcher by stamps can see. `fresh` marks a stamp as new as the
// file system's clock allows: a second change within that tick may leave it as it is, so a watcher
// looks again. Any thread.
struct FileStamp
{
    qint64 size = -1;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    quint64 inode = 0;
    quint32 mode = 0;
    quint32 owner = 0;
    bool fresh = false;

    [[nodiscard]] bool sameAs(const FileStamp &other) const;

    // The kernel's wall clock, in nanoseconds: the file system's clock, not the program's (which a test
    // may set).
    [[nodiscard]] static qint64 nowNs();
    // The stamp of `st`, fresh when within the file system's tick of `lookNs`.
    [[nodiscard]] static FileStamp of(const struct stat &st, qint64 lookNs);
    // The stamp of `path` (links followed) into `stamp`; false where it cannot be read.
    [[nodiscard]] static bool read(const QString &path, qint64 lookNs, FileStamp *stamp);
};

} // namespace tessel
