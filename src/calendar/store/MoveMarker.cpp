#include "calendar/store/MoveMarker.h"

#include "calendar/store/EventIndex.h"
#include "calendar/store/IcsFileText.h"
#include "platform/FileSave.h"
#include "platform/FolderLock.h"
#include "platform/FolderVisits.h"
#include "platform/RegularFile.h"
#include "platform/SystemLog.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel::calendar {

namespace {
constexpr qint64 markerMaxBytes = 8192;
// Looks at the old file again after another program's save came in under a finish's removal; past
// these the marker stays for the next start.
constexpr int markerFinishAttempts = 3;

struct Marker
{
    QString copyPath;
    QString uid; // empty: the whole file moved
    // Digests of what the move took from the old file and of the copy it wrote; empty in a marker
    // written without them, whose old file goes as it is found.
    QByteArray taken;
    QByteArray copy;
};

QByteArray markerDigest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

std::optional<Marker> markerRead(const QString &path)
{
    const RegularFile::Read read = RegularFile::read(path, markerMaxBytes);
    if (!read.ok()) return std::nullopt;
    const QStringList lines = QString::fromUtf8(read.bytes).split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines.first().isEmpty()) return std::nullopt;
    return Marker{lines.first(), lines.value(1), lines.value(2).toLatin1(), lines.value(3).toLatin1()};
}

bool markerExists(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

enum class MarkerTaken { done, changed, failed };

// Takes the moved event out of its old file, as a save's removal does: only while the file holds what
// the move took from it. `changed` when another program changed it since; `failed` when the file
// cannot be read or written now.
MarkerTaken markerTakeOld(const QString &oldPath, const Marker &marker)
{
    for (int attempt = 0; attempt < markerFinishAttempts; ++attempt) {
        const RegularFile::Read old = RegularFile::read(oldPath, EventIndex::maxFileBytes);
        if (old.problem == RegularFile::Problem::missing) return MarkerTaken::done;
        if (!old.ok()) return MarkerTaken::failed;
        const IcsFileText file(old.bytes, marker.uid);
        const QByteArray without = file.merged({});
        // The series left the file already (the move got that far).
        if (!marker.uid.isEmpty() && without == old.bytes) return MarkerTaken::done;
        if (!marker.taken.isEmpty() && markerDigest(file.part()) != marker.taken) return MarkerTaken::changed;
        const FileSave::Result gone = marker.uid.isEmpty()
                                          ? FileSave::removeRead(oldPath, old.bytes)
                                          : FileSave::replaceRead(oldPath, without, old.bytes);
        if (gone.ok() || gone.error == ENOENT) return MarkerTaken::done;
        if (!gone.refused()) return MarkerTaken::failed;
        // Another program saved the file as it went (its save is back in place): look at that one.
    }
    return MarkerTaken::failed;
}

// Undoes a move whose old file changed since: the copy goes while it holds what the move wrote. A copy
// changed too is someone's update as well: both stay, and the log names them. False while the copy's
// folder is held by another save.
bool markerTakeBackCopy(const Marker &marker, const QString &oldPath)
{
    const FolderLock lock(QFileInfo(marker.copyPath).absolutePath());
    if (!lock.mayWrite()) return false;
    const RegularFile::Read copy = RegularFile::read(marker.copyPath, EventIndex::maxFileBytes);
    if (copy.problem == RegularFile::Problem::missing) return true;
    if (copy.ok() && markerDigest(copy.bytes) == marker.copy) {
        const FileSave::Result gone = FileSave::removeRead(marker.copyPath, copy.bytes);
        if (gone.ok() || gone.error == ENOENT) return true;
        if (!gone.refused()) return false;
    }
    SystemLog::write(
        QStringLiteral("EventStore: a move between calendars cut short is left undone: %1 and its "
                       "copy %2 both changed since, so both stay")
            .arg(oldPath, marker.copyPath));
    return true;
}

// Finishes one marked move in `folder`, under the folder's lock; false when another save holds it or
// the old file cannot be settled now.
bool markerFinish(const QString &folder, const QString &fileName)
{
    const FolderLock lock(folder);
    if (!lock.mayWrite()) return false;
    const QString markerPath = MoveMarker::pathFor(folder, fileName);
    const std::optional<Marker> marker = markerRead(markerPath);
    const QString oldPath = folder + QLatin1Char('/') + fileName;
    if (marker && markerExists(marker->copyPath)) {
        switch (markerTakeOld(oldPath, *marker)) {
        case MarkerTaken::done:
            break;
        case MarkerTaken::changed:
            if (!markerTakeBackCopy(*marker, oldPath)) return false;
            break;
        case MarkerTaken::failed:
            return false;
        }
    }
    return ::unlink(QFile::encodeName(markerPath).constData()) == 0 || errno == ENOENT;
}

int markerFinishIn(const QString &folder, int depth, FolderVisits &visited)
{
    if (!visited.enter(folder)) return 0;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return 0;
    QStringList marked;
    QStringList below;
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String("..")) continue;
        if (const QString old = MoveMarker::markedName(name); !old.isEmpty()) {
            marked.append(old);
            continue;
        }
        if (depth <= 0 || name.startsWith(QLatin1Char('.'))) continue;
        struct stat info
        {
        };
        const QString path = folder + QLatin1Char('/') + name;
        if (::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode))
            below.append(path);
    }
    ::closedir(dir);
    int finished = 0;
    for (const QString &old : std::as_const(marked))
        finished += markerFinish(folder, old) ? 1 : 0;
    for (const QString &sub : std::as_const(below))
        finished += markerFinishIn(sub, depth - 1, visited);
    return finished;
}
} // namespace

QString MoveMarker::pathFor(const QString &folder, const QString &fileName)
{
    return folder + QStringLiteral("/.") + fileName + QLatin1String(suffix);
}

QString MoveMarker::markedName(const QString &listedName)
{
    const qsizetype suffixLength = qsizetype(qstrlen(suffix));
    if (!listedName.startsWith(QLatin1Char('.')) || !listedName.endsWith(QLatin1String(suffix)) ||
        listedName.size() <= suffixLength + 1)
        return {};
    return listedName.mid(1, listedName.size() - 1 - suffixLength);
}

bool MoveMarker::write(const QString &folder, const QString &fileName, const QString &copyPath,
                       const QString &uid, const QByteArray &taken, const QByteArray &copy,
                       const QString &what, QString *error)
{
    const QByteArray text = copyPath.toUtf8() + '\n' + uid.toUtf8() + '\n' + markerDigest(taken) + '\n' +
                            markerDigest(copy) + '\n';
    const FileSave::Result written = FileSave::replace(pathFor(folder, fileName), text, what);
    if (!written.ok()) *error = written.sentence;
    return written.ok();
}

void MoveMarker::clear(const QString &folder, const QString &fileName)
{
    ::unlink(QFile::encodeName(pathFor(folder, fileName)).constData());
}

bool MoveMarker::hides(const QString &folder, const QString &fileName)
{
    const std::optional<Marker> marker = markerRead(pathFor(folder, fileName));
    return marker && marker->uid.isEmpty() && markerExists(marker->copyPath);
}

int MoveMarker::finishAll(const QStringList &roots, int depth)
{
    FolderVisits visited;
    int finished = 0;
    for (const QString &root : roots)
        finished += markerFinishIn(root, depth, visited);
    return finished;
}

} // namespace tessel::calendar
