#include "calendar/store/MoveMarker.h"

#include "calendar/store/EventIndex.h"
#include "calendar/store/IcsFileText.h"
#include "platform/FileSave.h"
#include "platform/FolderLock.h"
#include "platform/FolderVisits.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QSet>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel::calendar {

namespace {
constexpr qint64 markerMaxBytes = 8192;

struct Marker
{
    QString copyPath;
    QString uid; // empty: the whole file moved
};

std::optional<Marker> markerRead(const QString &path)
{
    const RegularFile::Read read = RegularFile::read(path, markerMaxBytes);
    if (!read.ok()) return std::nullopt;
    const QStringList lines = QString::fromUtf8(read.bytes).split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines.first().isEmpty()) return std::nullopt;
    return Marker{lines.first(), lines.value(1)};
}

bool markerExists(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// Finishes one marked move in `folder`, under the folder's lock; false when another save holds it.
bool markerFinish(const QString &folder, const QString &fileName)
{
    const FolderLock lock(folder);
    if (!lock.mayWrite()) return false;
    const QString markerPath = MoveMarker::pathFor(folder, fileName);
    const std::optional<Marker> marker = markerRead(markerPath);
    const QString oldPath = folder + QLatin1Char('/') + fileName;
    if (marker && markerExists(marker->copyPath)) {
        if (marker->uid.isEmpty()) {
            if (::unlink(QFile::encodeName(oldPath).constData()) != 0 && errno != ENOENT) return false;
        } else if (const RegularFile::Read old = RegularFile::read(oldPath, EventIndex::maxFileBytes);
                   old.ok()) {
            const QByteArray without = IcsFileText(old.bytes, marker->uid).merged({});
            if (without != old.bytes && !FileSave::replace(oldPath, without).ok()) return false;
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
                       const QString &uid, const QString &what, QString *error)
{
    QByteArray text = copyPath.toUtf8() + '\n';
    if (!uid.isEmpty()) text += uid.toUtf8() + '\n';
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
