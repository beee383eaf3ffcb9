/*
 * Mounts a small tmpfs over a folder and uses up its space or its inodes, so that a test meets
 * real ENOSPC errors. `enterPrivateMounts` has to succeed first: its outcome sits in one
 * process-wide reason string, and the constructor mounts nothing while that string holds text. The
 * constructor reads the folder into memory, mounts over it and writes the content back. `fill` and
 * `takeEveryEntry` answer false without a mount. The original files stay beneath the mount and
 * show again once the destructor detaches it.
 */
#include "support/FullDisk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tessel::test {

namespace {
constexpr const char *fillerName = ".full-disk-filler";
constexpr const char *spacerName = ".full-disk-spacer";

// Starts with a text, so a test that never entered a namespace finds the disk unavailable; only
// success clears it. Being a local static, it is built on first use and so is ready even for a
// call before main.
QString &unavailableReason()
{
    static QString reason = QStringLiteral("the test did not ask for a private mount namespace");
    return reason;
}

// Has to run before another call replaces errno.
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Threads of this process, from /proc (a namespace entered by one thread is that thread's alone).
int threadCount()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    // "Threads:" is 8 characters long, so "Threads:\t1" leaves "\t1", which trims to 1.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("Threads:")) return line.mid(8).trimmed().toInt();
    return -1;
}

// Writes until the disk refuses; answers the errno that stopped it.
int writeUntilFull(int fd)
{
    static const QByteArray chunk(64 * 1024, 'f');
    // A refused 64 KiB piece may still leave some space, so smaller pieces follow, down to single
    // bytes. A short write counts as progress; only a failed or empty one ends a round.
    for (qint64 size : {qint64(64 * 1024), qint64(4096), qint64(1)}) {
        while (true) {
            const ssize_t written = ::write(fd, chunk.constData(), size_t(size));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) break;
        }
    }
    return errno;
}

// One item of the covered folder, kept in memory across the mount. `bytes` is filled for files
// alone and `target` for links alone.
struct Entry
{
    QString relative;
    enum Kind { folder, file, link } kind;
    QByteArray bytes;
    QString target;
    QFile::Permissions permissions;
};
} // namespace

bool FullDisk::enterPrivateMounts()
{
    // The static runs the attempt once; later calls get the first answer, also when it was false.
    static const bool entered = [] {
        if (::geteuid() != 0) {
            unavailableReason() = QStringLiteral("making a full disk (a tmpfs in a private mount namespace) "
                                                 "needs root; this run is not root");
            return false;
        }
        // An unreadable status gives -1, which is refused here too.
        if (const int threads = threadCount(); threads != 1) {
            unavailableReason() = QStringLiteral("the process ran %1 threads before its private mount "
                                                 "namespace could be entered")
                                      .arg(threads);
            return false;
        }
        if (::unshare(CLONE_NEWNS) != 0) {
            unavailableReason() =
                QStringLiteral("no private mount namespace could be made here (%1)").arg(errnoText());
            return false;
        }
        // Nothing mounted from here on reaches the machine's own namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            unavailableReason() =
                QStringLiteral("the mounts could not be made private here (%1)").arg(errnoText());
            return false;
        }
        unavailableReason().clear();
        return true;
    }();
    return entered;
}

QString FullDisk::unavailable()
{
    return unavailableReason();
}

// Failures are told through `error()`. When copying back fails, the disk stays mounted with the
// error set, so `mounted()` alone does not prove a full copy.
FullDisk::FullDisk(const QString &folder, qint64 bytes)
    : m_folder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())),
      m_filler(m_folder + QLatin1Char('/') + QLatin1String(fillerName))
{
    if (!unavailable().isEmpty()) {
        m_error = unavailable();
        return;
    }
    QDir().mkpath(m_folder);
    // What the folder holds now, to put on the disk that covers it.
    QList<Entry> entries;
    // This has to happen before the mount, which hides the content. Links to folders are recorded
    // but not entered.
    QDirIterator it(m_folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        Entry e{QDir(m_folder).relativeFilePath(info.filePath()), Entry::file, {}, {}, info.permissions()};
        // Asked first, because isDir and isFile follow a link and would answer for its target.
        if (info.isSymLink()) {
            e.kind = Entry::link;
            // Qt gives the target as an absolute path, so a relative link comes back as an
            // absolute one.
            e.target = info.symLinkTarget();
        } else if (info.isDir()) {
            e.kind = Entry::folder;
        } else if (info.isFile()) {
            QFile f(info.filePath());
            // A file that cannot be read is left out of the copy without an error.
            if (!f.open(QIODevice::ReadOnly)) continue;
            e.bytes = f.readAll();
        } else {
            continue;
        }
        entries.append(e);
    }
    // The default size gives "size=614400,mode=0755".
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tessel-full-disk", QFile::encodeName(m_folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        m_error = QStringLiteral("no tmpfs could be mounted on %1 (%2)").arg(m_folder, errnoText());
        return;
    }
    m_mounted = true;
    // Folders come first, so that each file and link finds its parent there.
    for (const Entry &e : std::as_const(entries))
        if (e.kind == Entry::folder) QDir().mkpath(m_folder + QLatin1Char('/') + e.relative);
    for (const Entry &e : std::as_const(entries)) {
        const QString path = m_folder + QLatin1Char('/') + e.relative;
        if (e.kind == Entry::link) {
            QFile::link(e.target, path);
        } else if (e.kind == Entry::file) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(e.bytes) != e.bytes.size()) {
                m_error = QStringLiteral("%1 could not be put on the disk").arg(path);
                return;
            }
            f.close();
            // Set after the content is written, since a read-only mode could refuse the opening
            // for writing.
            QFile::setPermissions(path, e.permissions);
        }
    }
}

FullDisk::~FullDisk()
{
    // Detaching works even while a file on the disk is still open, where a plain unmount would
    // fail as busy.
    if (m_mounted) ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

bool FullDisk::fill(qint64 room)
{
    if (!m_mounted) return false;
    const QString spacer = m_folder + QLatin1Char('/') + QLatin1String(spacerName);
    // The spacer holds the wanted room while the filler takes the rest, and its removal sets that
    // room free. With 4096-byte pages, a room of 8192 gives back two pages.
    if (room > 0) {
        QFile f(spacer);
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(room, 's')) != room) return false;
    }
    // Appending lets a repeated call go on behind what an earlier filler holds.
    const int fd =
        ::open(QFile::encodeName(m_filler).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const int stopped = writeUntilFull(fd);
    ::close(fd);
    if (room > 0) QFile::remove(spacer);
    // Only a full disk counts as success; a write stopped by another error answers false.
    return stopped == ENOSPC;
}

void FullDisk::makeRoom()
{
    // Gives back the filler's blocks and inode; a limit set by `takeEveryEntry` stays.
    QFile::remove(m_filler);
}

bool FullDisk::takeEveryEntry()
{
    if (!m_mounted) return false;
    const QByteArray folder = QFile::encodeName(m_folder);
    struct statvfs disk
    {
    };
    if (::statvfs(folder.constData(), &disk) != 0) return false;
    // As many entries as are in use now: none is left.
    const QByteArray options = "nr_inodes=" + QByteArray::number(qulonglong(disk.f_files - disk.f_ffree));
    // The remount keeps the files and the size, and changes the inode limit. With 150 inodes of
    // which 140 are free, the limit becomes 10.
    if (::mount("tessel-full-disk", folder.constData(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        m_error = QStringLiteral("the disk on %1 could not be limited (%2)").arg(m_folder, errnoText());
        return false;
    }
    // Asks the disk again, so true means that no inode is free now.
    return ::statvfs(folder.constData(), &disk) == 0 && disk.f_ffree == 0;
}

QMap<QString, QByteArray> FullDisk::files() const
{
    QMap<QString, QByteArray> out;
    QDirIterator it(m_folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == m_filler) continue;
        QFile f(path);
        // Keys are full paths. An unreadable file stays in the map with a marker, so it is not
        // mistaken for a missing one.
        out.insert(path, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
    }
    return out;
}

} // namespace tessel::test
