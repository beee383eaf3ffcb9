/*
 * Reads a whole file into memory within a byte limit and hands back either its bytes with a stamp
 * or the reason there are none. `read` checks the path, opens it, checks the descriptor again and
 * then reads to the end; its early returns build a fresh result through `regularFailed`, so a
 * failed read carries no partial bytes. The stamp comes from the same descriptor as the bytes, so
 * a caller can later compare it with `stampOf` for the path.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

namespace {
constexpr qint64 regularReadChunk = 64 * 1024;

RegularFile::Read regularFailed(RegularFile::Problem problem, int error = 0)
{
    RegularFile::Read out;
    out.problem = problem;
    out.error = error;
    return out;
}

RegularFile::Stamp regularStamp(const struct stat &info)
{
    // Seconds and nanoseconds join into one count: 2 s and 5 ns give 2000000005.
    return {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

RegularFile::Problem regularOpenProblem(int error)
{
    // ENOTDIR means a parent in the path is not a folder, so nothing can exist there; a refusal
    // such as EACCES counts as unreadable.
    return error == ENOENT || error == ENOTDIR ? RegularFile::Problem::missing
                                               : RegularFile::Problem::unreadable;
}
} // namespace

QString RegularFile::Read::why(qint64 limit) const
{
    switch (problem) {
    case Problem::none:
        return {};
    case Problem::missing:
        return QStringLiteral("it is gone");
    case Problem::unreadable:
        return QStringLiteral("it cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
    case Problem::notRegular:
        return QStringLiteral("it is not a regular file");
    case Problem::tooLarge:
        // Whole division: 67108864 bytes show as 64, and a limit under 1048576 shows as 0.
        return QStringLiteral("it is larger than %1 MB").arg(limit / (1024 * 1024));
    case Problem::noMemory:
        return QStringLiteral("there was not enough memory to read it");
    }
    return {};
}

namespace {
std::function<void(const QString &)> &regularFileReadHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}
} // namespace

void RegularFile::setReadHookForTests(std::function<void(const QString &path)> hook)
{
    regularFileReadHook() = std::move(hook);
}

RegularFile::Read RegularFile::read(const QString &path, qint64 limit)
{
    if (const auto &hook = regularFileReadHook()) hook(path);
    const QByteArray name = QFile::encodeName(path);
    // A look before the open: a device is never opened at all (opening some has effects).
    struct stat info
    {
    };
    if (::stat(name.constData(), &info) != 0) return regularFailed(regularOpenProblem(errno), errno);
    if (!S_ISREG(info.st_mode)) return regularFailed(Problem::notRegular);
    if (info.st_size > limit) return regularFailed(Problem::tooLarge);

    // Without O_NONBLOCK, opening a named pipe swapped in since the look would wait for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return regularFailed(regularOpenProblem(errno), errno);
    struct Closer
    {
        int fd;
        // Closes the descriptor on every way out, the early returns and `bad_alloc` included.
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &info) != 0) return regularFailed(Problem::unreadable, errno);
    if (!S_ISREG(info.st_mode)) return regularFailed(Problem::notRegular);
    if (info.st_size > limit) return regularFailed(Problem::tooLarge);
    // A regular file: reads from here on may wait for the disk as usual.
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    Read out;
    try {
        // One byte past the size shows a file that grew since the look.
        out.bytes.resize(qsizetype(info.st_size) + 1);
        qint64 have = 0;
        while (true) {
            // A full buffer means more bytes than the size promised, as when the file grew or is a
            // /proc file that reports 0. With size 10 the buffer is 11, then 65547 if the limit
            // allows. It always gains at least one byte, since a read of length zero would look
            // like the end.
            if (have == out.bytes.size()) {
                if (have > limit) return regularFailed(Problem::tooLarge);
                out.bytes.resize(qsizetype(std::min(limit + 1, have + regularReadChunk)));
            }
            const ssize_t got = ::read(fd, out.bytes.data() + have, size_t(out.bytes.size() - have));
            if (got < 0) {
                // A signal came before any byte was read, so the same read is tried again.
                if (errno == EINTR) continue;
                return regularFailed(Problem::unreadable, errno);
            }
            if (got == 0) break;
            have += got;
            if (have > limit) return regularFailed(Problem::tooLarge);
        }
        out.bytes.truncate(qsizetype(have));
    } catch (const std::bad_alloc &) {
        return regularFailed(Problem::noMemory);
    }
    // Taken after the read: a writer in place meanwhile shows in it, not in the bytes alone.
    if (::fstat(fd, &info) != 0) return regularFailed(Problem::unreadable, errno);
    out.stamp = regularStamp(info);
    return out;
}

std::optional<RegularFile::Stamp> RegularFile::stampOf(const QString &path)
{
    struct stat info
    {
    };
    // Every failed look gives none, a path that may not be searched as well as a missing one.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return regularStamp(info);
}

} // namespace tessel
