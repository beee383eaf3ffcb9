/*
 * Puts one chosen obstacle at a path and later judges what became of it. The constructor makes the
 * obstacle and notes the inode or mode it got; afterwards() and untouched() look at the path again
 * and compare it with those notes. A step that fails only fills m_problem, so problem() has to be
 * empty before either verdict means anything. The file behind a link or a second name lives in
 * m_elsewhere and goes with the object, while what stands at the path is not removed here.
 */
#include "support/UnopenableEntry.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tessel::test {

namespace {
// Not empty on purpose of the comparisons: read() gives an empty array for a file it cannot open,
// which can then never pass for kept.
constexpr const char *unopenableKept = "kept by the test\n";
constexpr uid_t unopenableNobody = 65534;

// The last system error, for a problem's text.
QString unopenableError()
{
    // Call it straight after the system call that failed, since a later call may change errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The file is closed when this returns, so the bytes are written out before a caller changes the
// mode or adds a name.
bool unopenableWrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

// Kept in step with the enum by hand: a kind missing here is skipped by a loop over this list, and
// the compiler does not notice.
QList<UnopenableEntry::Kind> UnopenableEntry::kinds()
{
    return {emptyFolder,      folderWithAFile, linkToAFile,      ownFileWithoutAccess,
            anotherUsersFile, socket,          secondNameOfAFile};
}

QString UnopenableEntry::name(Kind kind)
{
    // There is no default case, so a compiler that checks switches over enums can point out a new
    // kind without a name.
    switch (kind) {
    case emptyFolder:
        return QStringLiteral("an empty folder");
    case folderWithAFile:
        return QStringLiteral("a folder holding a file");
    case linkToAFile:
        return QStringLiteral("a link to a file elsewhere");
    case ownFileWithoutAccess:
        return QStringLiteral("a file of ours with mode 0000");
    case anotherUsersFile:
        return QStringLiteral("another user's file with mode 0000");
    case socket:
        return QStringLiteral("a socket");
    case secondNameOfAFile:
        return QStringLiteral("a second name of a file elsewhere");
    }
    return {};
}

QByteArray UnopenableEntry::read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folder around the path must exist already, as no case makes more than the last part of it.
UnopenableEntry::UnopenableEntry(Kind kind, const QString &path) : m_kind(kind), m_path(path)
{
    const QByteArray encoded = QFile::encodeName(path);
    switch (kind) {
    case emptyFolder:
        if (!QDir().mkdir(path)) m_problem = QStringLiteral("no folder at ") + path;
        break;
    case folderWithAFile:
        if (!QDir().mkdir(path) || !unopenableWrite(path + QStringLiteral("/keep"), unopenableKept))
            m_problem = QStringLiteral("no folder with a file at ") + path;
        break;
    case linkToAFile: {
        const QString target = m_elsewhere.filePath(QStringLiteral("target"));
        struct stat info
        {
        };
        // The mode is read back rather than assumed because it depends on the umask: with 022 the
        // file gets 0644.
        if (!unopenableWrite(target, unopenableKept) || !QFile::link(target, path) ||
            ::lstat(QFile::encodeName(target).constData(), &info) != 0)
            m_problem = QStringLiteral("no link at ") + path;
        m_targetMode = info.st_mode;
        break;
    }
    case secondNameOfAFile: {
        // Read and written by its owner, as a file the claim could use would be.
        const QByteArray target = QFile::encodeName(m_elsewhere.filePath(QStringLiteral("target")));
        struct stat info
        {
        };
        // Mode 0600 is what afterwards() asks for, so only the second name sets this file apart
        // from a usable one. A hard link cannot cross file systems; if the temporary folder is on
        // another one than the path, link() fails and the problem says so.
        if (!unopenableWrite(QFile::decodeName(target), unopenableKept) ||
            ::chmod(target.constData(), 0600) != 0 || ::link(target.constData(), encoded.constData()) != 0 ||
            ::lstat(target.constData(), &info) != 0) {
            m_problem = QStringLiteral("no second name at %1 (%2)").arg(path, unopenableError());
            break;
        }
        m_targetMode = info.st_mode;
        m_inode = info.st_ino;
        break;
    }
    case ownFileWithoutAccess:
    case anotherUsersFile: {
        struct stat info
        {
        };
        // The order matters: once the mode is 0, an ordinary owner could no longer open the file
        // to write it. stat() still works, as it needs access to the folder and not to the file.
        if (!unopenableWrite(path, unopenableKept) || ::chmod(encoded.constData(), 0) != 0 ||
            ::stat(encoded.constData(), &info) != 0) {
            m_problem = QStringLiteral("no file at %1 (%2)").arg(path, unopenableError());
            break;
        }
        m_inode = info.st_ino;
        // Giving the file away comes last, because changing its mode afterwards would need more
        // than ownership. The inode noted above stays the same.
        if (kind == anotherUsersFile && ::chown(encoded.constData(), unopenableNobody, unopenableNobody) != 0)
            m_problem = QStringLiteral("this user cannot give a file to another (%1)").arg(unopenableError());
        break;
    }
    case socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // A path as long as sun_path is refused too, to leave room for the closing NUL: with the
        // 108 bytes Linux has, 107 is the longest that fits. The NUL itself comes from the zeroed
        // address.
        if (size_t(encoded.size()) >= sizeof address.sun_path) {
            m_problem = QStringLiteral("the path is too long for a socket");
            break;
        }
        std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // bind() alone makes the name in the file system. The error text is taken before close()
        // can change errno.
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            m_problem = QStringLiteral("no socket at %1 (%2)").arg(path, unopenableError());
        if (fd >= 0) ::close(fd); // its name stays
        break;
    }
    }
}

QString UnopenableEntry::afterwards() const
{
    struct stat info
    {
    };
    // lstat() does not follow links, so a link still standing at the path is reported as no file
    // even when its target is a regular one.
    if (::lstat(QFile::encodeName(m_path).constData(), &info) != 0)
        return m_path + QStringLiteral(" is gone");
    if (!S_ISREG(info.st_mode)) return m_path + QStringLiteral(" is no file");
    if (info.st_uid != ::geteuid()) return m_path + QStringLiteral(" is another user's");
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits:
    // 0100644 becomes 0644, which differs from 0600 and is shown as four octal digits.
    if ((info.st_mode & 07777) != 0600)
        return QStringLiteral("%1 has mode %2").arg(m_path).arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    switch (m_kind) {
    case folderWithAFile:
        // The folder is looked for under its old name with ".moved-1" added, so a launch that
        // picks another name fails this check.
        if (read(m_path + QStringLiteral(".moved-1/keep")) != unopenableKept)
            return QStringLiteral("the folder's file is not kept beside it");
        break;
    case linkToAFile:
        if (!linkedFileKept()) return QStringLiteral("the linked file changed");
        break;
    case secondNameOfAFile:
        // The target still holds its inode, so a new file at the path must have a different
        // number; an equal one means the path is still the second name.
        if (info.st_ino == m_inode)
            return QStringLiteral("the file with a second name is used as the claim's");
        if (!linkedFileKept()) return QStringLiteral("the file with a second name changed");
        break;
    case ownFileWithoutAccess:
        // The opposite of the check above: here the inode must be the same, since the file is to
        // be repaired in place.
        if (info.st_ino != m_inode)
            return QStringLiteral("our own file was replaced, not given its mode back");
        break;
    case emptyFolder:
    case anotherUsersFile:
    case socket:
        break;
    }
    return {};
}

QString UnopenableEntry::untouched() const
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(m_path).constData(), &info) != 0)
        return m_path + QStringLiteral(" is gone");
    // Stays false for a kind without a case below, which is then reported as changed.
    bool same = false;
    switch (m_kind) {
    case emptyFolder:
        same = S_ISDIR(info.st_mode);
        break;
    case folderWithAFile:
        same = S_ISDIR(info.st_mode) && read(m_path + QStringLiteral("/keep")) == unopenableKept;
        break;
    case linkToAFile:
        same = S_ISLNK(info.st_mode) && linkedFileKept();
        break;
    case ownFileWithoutAccess:
    case anotherUsersFile:
        // The contents are not compared, because mode 0000 keeps an ordinary user from reading
        // them.
        same = S_ISREG(info.st_mode) && info.st_ino == m_inode && (info.st_mode & 07777) == 0;
        break;
    case socket:
        same = S_ISSOCK(info.st_mode);
        break;
    case secondNameOfAFile:
        same = S_ISREG(info.st_mode) && info.st_ino == m_inode && linkedFileKept();
        break;
    }
    return same ? QString() : QStringLiteral("what stood at %1 changed").arg(m_path);
}

bool UnopenableEntry::linkedFileKept() const
{
    const QString target = m_elsewhere.filePath(QStringLiteral("target"));
    struct stat info
    {
    };
    // The whole st_mode is compared, type and permissions together, so even a chmod of the target
    // counts as a change.
    return ::lstat(QFile::encodeName(target).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_mode == m_targetMode && read(target) == unopenableKept;
}

} // namespace tessel::test
