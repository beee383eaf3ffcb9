#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace tessel {

// Reads a file that other programs may have put in place, without ever waiting on it: only a regular
// file (after following links) is read, and only up to a bound. A named pipe, a device such as
// /dev/zero, a socket or a folder is refused before anything is read from it; the file is opened
// without blocking and checked again on the open descriptor, so a swap between the look and the open
// cannot slip one through. A file that does not fit in memory is refused too, not thrown.
//
// Stateless but for a tests' hook; safe from any thread.
class RegularFile
{
public:
    enum class Problem { none, missing, unreadable, notRegular, tooLarge, noMemory };

    // Which file a path held and how it stood: two equal stamps are the same file, not written between
    // them (its folder entry may have moved). A writer that read a file replaces it only while the path
    // still holds that stamp (`FileSave::replaceSeen`).
    struct Stamp
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        bool operator==(const Stamp &) const = default;
    };

    struct Read
    {
        Problem problem = Problem::none;
        int error = 0; // the errno behind `missing` or `unreadable`
        QByteArray bytes;
        Stamp stamp; // of the file read, as it stood when the read ended
        [[nodiscard]] bool ok() const { return problem == Problem::none; }
        // Why it was not read, for a log line ("not a regular file", "larger than 64 MB").
        [[nodiscard]] QString why(qint64 limit) const;
    };

    // The bytes of `path`, at most `limit` of them: a longer file is `tooLarge` and nothing of it is
    // kept.
    [[nodiscard]] static Read read(const QString &path, qint64 limit);
    // The stamp of what `path` names now, links followed; none when nothing is there.
    [[nodiscard]] static std::optional<Stamp> stampOf(const QString &path);

    // Tests: run on the reading thread before every read, with the path; a test holds a read open
    // here to see what else goes on meanwhile. Set and cleared while no read runs.
    static void setReadHookForTests(std::function<void(const QString &path)> hook);
};

} // namespace tessel
