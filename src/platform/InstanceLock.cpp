#include "platform/InstanceLock.h"

#include "platform/FolderLock.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tessel {

namespace {
constexpr mode_t instanceLockMode = 0600;
constexpr mode_t instanceLockFolderMode = 0700;
// How many names beside it a folder in the file's place may be renamed aside to.
constexpr int instanceLockAsideNames = 100;
constexpr qsizetype instanceLockNoteBytes = 256;

// How many times a take opens the file again after putting right a file with other names in its place
// (or finding another launch did): more means someone keeps making them.
constexpr int instanceLockLinkedTries = 3;

// Opens the file `name` in `folder`, creating it when missing, never through a link. Close-on-exec: a
// program this one starts (a settings tool, the updater's script) must not keep the claim after this
// process is gone.
int instanceLockOpenAt(int folder, const char *name)
{
    return ::openat(folder, name, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, instanceLockMode);
}

// Whether `fd` is the file at `path` and that is its only name. A file with another name too (a hard
// link) is another file's content as well, which the claim's writes must never reach; and a file no
// longer at the path is one that later launches do not see.
bool instanceLockSoleFileAt(int fd, const QByteArray &path)
{
    struct stat opened
    {
    };
    struct stat named
    {
    };
    if (::fstat(fd, &opened) != 0 || ::lstat(path.constData(), &named) != 0) return false;
    return opened.st_nlink == 1 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// `folder` opened once, not through a link, when it is a real folder owned by this user with mode 0700:
// only there is anything put right (nothing of another user's can stand in it, and nothing outside it is
// reached, all else being done relative to it). -1 otherwise.
int instanceLockOwnFolder(const QByteArray &folderPath)
{
    const int folder = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    struct stat own
    {
    };
    if (folder >= 0 && ::fstat(folder, &own) == 0 && own.st_uid == ::geteuid() &&
        (own.st_mode & 07777) == instanceLockFolderMode)
        return folder;
    if (folder >= 0) ::close(folder);
    return -1;
}

// Puts right what stands at `name` in `folder` that cannot be opened as the lock file; what it did, or
// nothing (errno set) when there was nothing it could do.
std::optional<QString> instanceLockMend(int folder, const QByteArray &name)
{
    struct stat entry
    {
    };
    if (::fstatat(folder, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    if (S_ISDIR(entry.st_mode)) {
        if (::unlinkat(folder, name.constData(), AT_REMOVEDIR) == 0)
            return QStringLiteral("an empty folder stood in its place; it was removed");
        if (errno != ENOTEMPTY && errno != EEXIST) return std::nullopt;
        // What the folder holds is kept, under a name beside it that nothing else has.
        for (int n = 1; n <= instanceLockAsideNames; ++n) {
            const QByteArray aside = name + ".moved-" + QByteArray::number(n);
            if (::renameat2(folder, name.constData(), folder, aside.constData(), RENAME_NOREPLACE) == 0)
                return QStringLiteral("a folder stood in its place; it was moved to %1 with all it holds")
                    .arg(QFile::decodeName(aside));
            if (errno != EEXIST) return std::nullopt;
        }
        return std::nullopt;
    }
    if (S_ISREG(entry.st_mode) && entry.st_uid == ::geteuid()) {
        // Our own file stays where it is: a copy that opened it before its mode changed may hold it.
        if ((entry.st_mode & instanceLockMode) == instanceLockMode) return std::nullopt; // not its mode
        if (::fchmodat(folder, name.constData(), instanceLockMode, 0) != 0) return std::nullopt;
        return QStringLiteral("it had mode %1; it has 0600 again")
            .arg(entry.st_mode & 07777, 4, 8, QLatin1Char('0'));
    }
    // Nothing that cannot be opened holds a lock. A link goes, never its target.
    const QString what = S_ISLNK(entry.st_mode)   ? QStringLiteral("a link")
                         : S_ISREG(entry.st_mode) ? QStringLiteral("a file of user %1").arg(entry.st_uid)
                                                  : QStringLiteral("something that is no file");
    if (::unlinkat(folder, name.constData(), 0) != 0) return std::nullopt;
    return what + QStringLiteral(" stood in its place; it was removed");
}
} // namespace

InstanceLock::InstanceLock(QString path) : m_path(std::move(path)) {}

InstanceLock::~InstanceLock()
{
    release();
}

int InstanceLock::open()
{
    const QByteArray path = QFile::encodeName(m_path);
    int fd = instanceLockOpenAt(AT_FDCWD, path.constData());
    if (fd >= 0) return fd;
    const int openError = errno;
    const auto unmended = [openError](int folder) {
        if (folder >= 0) ::close(folder);
        errno = openError;
        return -1;
    };
    const QFileInfo info(m_path);
    const QByteArray name = QFile::encodeName(info.fileName());
    const int folder = instanceLockOwnFolder(QFile::encodeName(info.path()));
    if (folder < 0) return unmended(folder);
    // Launches that found it so take turns: what one put in place is a file the next opens.
    const FolderLock turn(info.path());
    if (turn.state() != FolderLock::State::held) return unmended(folder);
    fd = instanceLockOpenAt(folder, name.constData());
    if (fd < 0) {
        const std::optional<QString> mended = instanceLockMend(folder, name);
        if (!mended) return unmended(folder);
        m_mended = *mended;
        fd = instanceLockOpenAt(folder, name.constData());
    }
    const int error = errno;
    ::close(folder);
    errno = error;
    return fd;
}

bool InstanceLock::mendLinked()
{
    const QFileInfo info(m_path);
    const QByteArray name = QFile::encodeName(info.fileName());
    const int folder = instanceLockOwnFolder(QFile::encodeName(info.path()));
    if (folder < 0) return false;
    bool mended = false;
    {
        const FolderLock turn(info.path());
        if (turn.state() == FolderLock::State::held) {
            struct stat entry
            {
            };
            // Another launch may have put it right already: then the next open finds the new file.
            if (::fstatat(folder, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(entry.st_mode) || entry.st_nlink < 2) {
                mended = true;
            } else if (::unlinkat(folder, name.constData(), 0) == 0) {
                // This name goes; the file stays as it was under its others.
                m_mended = QStringLiteral("a file with %1 names (hard links) stood in its place; this name "
                                          "was removed, and the file kept as it was under the others")
                               .arg(entry.st_nlink);
                mended = true;
            }
        }
    }
    ::close(folder);
    return mended;
}

InstanceLock::Taken InstanceLock::take()
{
    if (m_fd >= 0) return Taken::taken;
    m_failure.clear();
    m_mended.clear();
    m_holderNote.clear();
    const auto failed = [this](const char *step) {
        m_failure = QStringLiteral("%1 cannot be %2 (%3)")
                        .arg(m_path, QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
        return Taken::failed;
    };
    const QByteArray path = QFile::encodeName(m_path);
    for (int tries = 1;; ++tries) {
        const int fd = open();
        if (fd < 0) return failed("opened");
        // The lock belongs to this open of the file: a second open, even in this process, is refused it.
        int locked = 0;
        do {
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const bool elsewhere = errno == EWOULDBLOCK;
            const Taken taken = elsewhere ? Taken::heldElsewhere : failed("locked");
            if (elsewhere) {
                m_holderNote.resize(instanceLockNoteBytes);
                const ssize_t got = ::pread(fd, m_holderNote.data(), size_t(m_holderNote.size()), 0);
                m_holderNote.resize(std::max<ssize_t>(got, 0));
            }
            ::close(fd);
            return taken;
        }
        // Locked, and so nobody else's claim: a file with other names too is put right like the other
        // wrong kinds, and a file another launch has just put right is opened again where it now is.
        if (instanceLockSoleFileAt(fd, path)) {
            // A note an earlier holder left is no longer true. Should it stay, a later launch finds it
            // names a process that is gone.
            [[maybe_unused]] const int emptied = ::ftruncate(fd, 0);
            m_fd = fd;
            return Taken::taken;
        }
        ::close(fd);
        if (tries == instanceLockLinkedTries || !mendLinked()) {
            m_failure = QStringLiteral("%1 cannot be used: the file there has other names too (hard "
                                       "links), and it is left as it is")
                            .arg(m_path);
            return Taken::failed;
        }
    }
}

bool InstanceLock::leaveNote(const QByteArray &note)
{
    // A name given to the file since it was taken would read the note too: it is not written.
    if (m_fd < 0 || !instanceLockSoleFileAt(m_fd, QFile::encodeName(m_path)) || ::ftruncate(m_fd, 0) != 0)
        return false;
    return ::pwrite(m_fd, note.constData(), size_t(note.size()), 0) == note.size();
}

void InstanceLock::release()
{
    if (m_fd < 0) return;
    // Closing the only open of the file lets go of its lock.
    ::close(m_fd);
    m_fd = -1;
}

} // namespace tessel
