#include "platform/FileSave.h"

#include "platform/FolderVisits.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

namespace {
constexpr const char *saveTempMark = ".tmp-";
constexpr int saveTempRandomLength = 6;
constexpr int saveTempAttempts = 16;

// A descriptor closed when it goes, unless it was closed (and checked) already.
struct SaveFd
{
    int fd = -1;
    ~SaveFd()
    {
        if (fd >= 0) ::close(fd);
    }
    int closeChecked()
    {
        const int was = std::exchange(fd, -1);
        return ::close(was) == 0 || errno == EINTR ? 0 : errno;
    }
};

int saveWriteAll(int fd, const char *data, qint64 length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, size_t(length));
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A regular file that takes nothing of a non-empty write has no room left.
        if (written == 0) return ENOSPC;
        data += written;
        length -= written;
    }
    return 0;
}

int saveSyncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems cannot sync a folder at all; the rename itself went through.
    if (error == EINVAL || error == ENOTSUP) error = 0;
    return error;
}

// The file a write lands in: a link's final target, so the link itself stays.
QString saveTarget(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink()) return path;
    const QString target = info.canonicalFilePath();
    if (!target.isEmpty()) return target;
    // A link to a file not made yet: the file it names.
    const QString named = info.symLinkTarget();
    return named.isEmpty() ? path : named;
}

QString saveRandomName()
{
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString out;
    for (int i = 0; i < saveTempRandomLength; ++i)
        out.append(QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet) - 1)]));
    return out;
}

// A hidden temporary name for `name` in `folder`, this process's and random, which `removeLeftovers`
// knows.
QByteArray saveTempName(const QString &folder, const QString &name)
{
    return QFile::encodeName(folder + QStringLiteral("/.") + name + QLatin1String(saveTempMark) +
                             QString::number(::getpid()) + QLatin1Char('-') + saveRandomName());
}

// Whether a path holds exactly the bytes `read`.
bool saveHoldsBytes(const QString &path, const QByteArray &read)
{
    const RegularFile::Read now = RegularFile::read(path, read.size());
    return now.ok() && now.bytes == read;
}

QString saveWhat(const QString &path, const QString &what)
{
    return what.isEmpty() ? QFileInfo(path).fileName() : what;
}

FileSave::Result saveFailed(int error, const QString &path, const QString &what)
{
    return {error, FileSave::sentence(error, saveWhat(path, what))};
}

const QRegularExpression &saveLeftoverPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.tmp-(\\d+)-[0-9A-Za-z]{6}$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

bool saveProcessRuns(qint64 pid)
{
    if (pid <= 0) return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

int saveRemoveIn(const QString &folder, int depth, qint64 ownPid, FolderVisits &visited)
{
    if (!visited.enter(folder)) return 0;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return 0;
    int removed = 0;
    QStringList below;
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String("..")) continue;
        const QString path = folder + QLatin1Char('/') + name;
        struct stat info
        {
        };
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            if (depth > 0) below.append(path);
            continue;
        }
        // A linked folder is looked through like its own (stat below); a linked file is not ours.
        if (S_ISLNK(info.st_mode)) {
            struct stat target
            {
            };
            if (depth > 0 && ::stat(QFile::encodeName(path).constData(), &target) == 0 &&
                S_ISDIR(target.st_mode))
                below.append(path);
            continue;
        }
        if (!S_ISREG(info.st_mode) || !FileSave::isLeftover(name, ownPid)) continue;
        const qint64 writer = saveLeftoverPattern().match(name).captured(1).toLongLong();
        if (saveProcessRuns(writer)) continue;
        if (::unlink(QFile::encodeName(path).constData()) == 0) ++removed;
    }
    ::closedir(dir);
    for (const QString &sub : std::as_const(below))
        removed += saveRemoveIn(sub, depth - 1, ownPid, visited);
    return removed;
}
} // namespace

bool FileSave::Result::diskFull() const
{
    return error == ENOSPC || error == EDQUOT;
}

bool FileSave::Result::refused() const
{
    return error == ECANCELED;
}

QString FileSave::sentence(int error, const QString &what)
{
    if (error == 0) return {};
    if (error == ENOSPC || error == EDQUOT)
        return QStringLiteral("The disk is full: %1 was not saved.").arg(what);
    if (error == EROFS) return QStringLiteral("The disk is read-only: %1 was not saved.").arg(what);
    QString subject = what;
    if (!subject.isEmpty()) subject[0] = subject[0].toUpper();
    return QStringLiteral("%1 was not saved: %2.").arg(subject, QString::fromLocal8Bit(std::strerror(error)));
}

namespace {
// A new text written and synced beside the file it is to replace, under a hidden name of its own.
struct SavePrepared
{
    FileSave::Result failure; // the step that failed; nothing else is set then
    QByteArray folder;
    QByteArray target;
    QByteArray temp;
    RegularFile::Stamp stamp; // of the temporary file, written
};

SavePrepared savePrepare(const QString &path, const QByteArray &bytes, const QString &what, int mode)
{
    SavePrepared out;
    const QString target = saveTarget(path);
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    errno = 0;
    if (!QDir().mkpath(folder)) {
        out.failure = saveFailed(errno != 0 ? errno : EACCES, path, what);
        return out;
    }
    out.folder = QFile::encodeName(folder);
    out.target = QFile::encodeName(info.absoluteFilePath());

    // A replaced file keeps its mode unless the caller names one.
    mode_t createMode = mode >= 0 ? mode_t(mode) : mode_t(0666);
    bool forceMode = mode >= 0;
    struct stat old
    {
    };
    if (mode < 0 && ::stat(out.target.constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        createMode = old.st_mode & 07777;
        forceMode = true;
    }

    SaveFd file;
    for (int attempt = 0; attempt < saveTempAttempts && file.fd < 0; ++attempt) {
        out.temp = saveTempName(folder, info.fileName());
        file.fd = ::open(out.temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (file.fd < 0 && errno != EEXIST) {
            out.failure = saveFailed(errno, path, what);
            return out;
        }
    }
    if (file.fd < 0) {
        out.failure = saveFailed(EEXIST, path, what);
        return out;
    }

    int error = 0;
    if (forceMode && ::fchmod(file.fd, createMode) != 0) error = errno;
    if (error == 0) error = saveWriteAll(file.fd, bytes.constData(), bytes.size());
    if (error == 0 && ::fsync(file.fd) != 0) error = errno;
    if (error == 0) error = file.closeChecked();
    if (error != 0) {
        ::unlink(out.temp.constData());
        out.failure = saveFailed(error, path, what);
        return out;
    }
    out.stamp = RegularFile::stampOf(QFile::decodeName(out.temp)).value_or(RegularFile::Stamp{});
    return out;
}

// The moment the new text takes the old file's place: every look before it is done.
void saveAboutToRename(const QString &path)
{
    if (FileSave::beforeRenameForTests()) FileSave::beforeRenameForTests()(path);
}

// The rename went through: the folder's entry is made durable too.
FileSave::Result saveLanded(const SavePrepared &made, const QString &path, const QString &what)
{
    if (const int synced = saveSyncFolder(made.folder); synced != 0) return saveFailed(synced, path, what);
    return {};
}

bool saveCannotSwap(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// Puts the new file where no file is; ECANCELED when one came meanwhile, else 0 or the errno.
int saveIntoNothing(const SavePrepared &made, const QString &path)
{
    saveAboutToRename(path);
    if (::renameat2(AT_FDCWD, made.temp.constData(), AT_FDCWD, made.target.constData(), RENAME_NOREPLACE) ==
        0)
        return 0;
    int error = errno;
    if (saveCannotSwap(error)) {
        // A file system that cannot refuse a rename over a file: a look just before a plain one.
        error = RegularFile::stampOf(QFile::decodeName(made.target)) ? EEXIST : 0;
        if (error == 0 && ::rename(made.temp.constData(), made.target.constData()) != 0) error = errno;
    }
    if (error != 0) ::unlink(made.temp.constData());
    return error == EEXIST ? ECANCELED : error;
}

// Puts the new file in the place of the file the caller read, and only of that one (`holdsRead` says
// whether a path holds it): ECANCELED when the path holds another by then, else 0 or the errno.
int saveOverRead(const SavePrepared &made, const std::function<bool(const QString &path)> &holdsRead,
                 const QString &path)
{
    const char *temp = made.temp.constData();
    const char *target = made.target.constData();
    const QString tempPath = QFile::decodeName(made.temp);
    // The last look: another program's save most likely came while the new text was written and
    // synced, and is found here, before the file has left its place.
    if (!holdsRead(QFile::decodeName(made.target))) {
        ::unlink(temp);
        return ECANCELED;
    }
    saveAboutToRename(path);
    if (::renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_EXCHANGE) != 0) {
        int error = errno;
        // No swapping on this file system: the look above stands, just before a plain rename.
        if (saveCannotSwap(error))
            error = ::rename(temp, target) == 0 ? 0 : errno;
        else if (error == ENOENT)
            error = ECANCELED; // the file went since the look
        if (error != 0) ::unlink(temp);
        return error;
    }
    // The swap put the file that was there under the temporary name: it must be the one read (a save
    // may have come in between the look and the swap).
    if (holdsRead(tempPath)) {
        ::unlink(temp);
        return 0;
    }
    // Another program's save came in since the read: it goes back into its place at once. Should yet
    // another have come in meanwhile, that newest one goes back, and the save it replaced goes.
    ::renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_EXCHANGE);
    if (RegularFile::stampOf(tempPath) != made.stamp)
        ::renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_EXCHANGE);
    ::unlink(temp);
    return ECANCELED;
}

// `replaceSeen` and `replaceRead`: the new text over the file read, or where none is.
FileSave::Result saveReplaceRead(const QString &path, const QByteArray &bytes, const QString &what, int mode,
                                 const std::function<bool(const QString &path)> &holdsRead)
{
    const SavePrepared made = savePrepare(path, bytes, what, mode);
    if (!made.failure.ok()) return made.failure;
    const int error = holdsRead ? saveOverRead(made, holdsRead, path) : saveIntoNothing(made, path);
    if (error == ECANCELED) return {ECANCELED, {}};
    if (error != 0) return saveFailed(error, path, what);
    return saveLanded(made, path, what);
}
} // namespace

FileSave::Result FileSave::replace(const QString &path, const QByteArray &bytes, const QString &what,
                                   int mode)
{
    const SavePrepared made = savePrepare(path, bytes, what, mode);
    if (!made.failure.ok()) return made.failure;
    saveAboutToRename(path);
    if (::rename(made.temp.constData(), made.target.constData()) != 0) {
        const int error = errno;
        ::unlink(made.temp.constData());
        return saveFailed(error, path, what);
    }
    return saveLanded(made, path, what);
}

FileSave::Result FileSave::replaceSeen(const QString &path, const QByteArray &bytes,
                                       const std::optional<RegularFile::Stamp> &seen, const QString &what,
                                       int mode)
{
    if (!seen) return saveReplaceRead(path, bytes, what, mode, {});
    return saveReplaceRead(path, bytes, what, mode,
                           [&seen](const QString &at) { return RegularFile::stampOf(at) == seen; });
}

FileSave::Result FileSave::replaceRead(const QString &path, const QByteArray &bytes,
                                       const std::optional<QByteArray> &read, const QString &what, int mode)
{
    if (!read) return saveReplaceRead(path, bytes, what, mode, {});
    return saveReplaceRead(path, bytes, what, mode,
                           [&read](const QString &at) { return saveHoldsBytes(at, *read); });
}

FileSave::Result FileSave::removeRead(const QString &path, const QByteArray &read, const QString &what)
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    if (!info.exists() && !info.isSymLink()) return saveFailed(ENOENT, path, what);
    // The last look, before the file leaves its place.
    if (!saveHoldsBytes(path, read)) return {ECANCELED, {}};
    saveAboutToRename(path);
    QByteArray aside;
    int error = EEXIST;
    for (int attempt = 0; attempt < saveTempAttempts && error == EEXIST; ++attempt) {
        aside = saveTempName(info.absolutePath(), info.fileName());
        error = ::renameat2(AT_FDCWD, target.constData(), AT_FDCWD, aside.constData(), RENAME_NOREPLACE) == 0
                    ? 0
                    : errno;
        // A file system that cannot refuse a rename over a file: the random name stands alone.
        if (saveCannotSwap(error)) error = ::rename(target.constData(), aside.constData()) == 0 ? 0 : errno;
    }
    if (error != 0) return saveFailed(error, path, what);
    const QString asidePath = QFile::decodeName(aside);
    if (saveHoldsBytes(asidePath, read)) {
        ::unlink(aside.constData());
        if (const int synced = saveSyncFolder(QFile::encodeName(info.absolutePath())); synced != 0)
            return saveFailed(synced, path, what);
        return {};
    }
    // Another program's save came in since the read: it goes back in place, unless a newer one took
    // the name meanwhile, which stays.
    if (::renameat2(AT_FDCWD, aside.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0) {
        if (saveCannotSwap(errno) && !RegularFile::stampOf(path))
            ::rename(aside.constData(), target.constData());
        else
            ::unlink(aside.constData());
    }
    return {ECANCELED, {}};
}

FileSave::Result FileSave::append(const QString &path, const QByteArray &bytes, const QString &what, int mode)
{
    const QString target = saveTarget(path);
    const QFileInfo info(target);
    errno = 0;
    if (!QDir().mkpath(info.absolutePath())) return saveFailed(errno != 0 ? errno : EACCES, path, what);
    const QByteArray targetName = QFile::encodeName(info.absoluteFilePath());
    const mode_t createMode = mode >= 0 ? mode_t(mode) : mode_t(0666);
    const bool existed = ::access(targetName.constData(), F_OK) == 0;

    SaveFd file;
    file.fd = ::open(targetName.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, createMode);
    if (file.fd < 0) return saveFailed(errno, path, what);
    struct stat before
    {
    };
    if (::fstat(file.fd, &before) != 0) return saveFailed(errno, path, what);
    if (!S_ISREG(before.st_mode)) return saveFailed(EINVAL, path, what);
    if (!existed && mode >= 0 && ::fchmod(file.fd, createMode) != 0) {
        const int error = errno;
        ::unlink(targetName.constData());
        return saveFailed(error, path, what);
    }
    int error = saveWriteAll(file.fd, bytes.constData(), bytes.size());
    if (error == 0 && ::fsync(file.fd) != 0) error = errno;
    if (error != 0) {
        // Half a line is worse than none: the file goes back to what it held.
        if (!existed) {
            ::unlink(targetName.constData());
        } else if (::ftruncate(file.fd, before.st_size) == 0) {
            ::fsync(file.fd);
        }
        return saveFailed(error, path, what);
    }
    if (const int closed = file.closeChecked(); closed != 0) return saveFailed(closed, path, what);
    if (!existed) {
        if (const int synced = saveSyncFolder(QFile::encodeName(info.absolutePath())); synced != 0)
            return saveFailed(synced, path, what);
    }
    return {};
}

std::function<void(const QString &path)> &FileSave::beforeRenameForTests()
{
    static std::function<void(const QString &path)> hook;
    return hook;
}

bool FileSave::isLeftover(const QString &fileName, qint64 ownPid)
{
    const QRegularExpressionMatch match = saveLeftoverPattern().match(fileName);
    return match.hasMatch() && match.captured(1).toLongLong() != ownPid;
}

int FileSave::removeLeftovers(const QStringList &folders, int depth)
{
    int removed = 0;
    FolderVisits visited;
    for (const QString &folder : folders)
        removed += saveRemoveIn(folder, depth, qint64(::getpid()), visited);
    return removed;
}

} // namespace tessel
