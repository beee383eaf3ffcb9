/*
 * Reads a calendar folder directly from disk: its event files, their stamps and the small files
 * that hold its name, colour and markers. Nothing is cached, so each call sees the folder as it is
 * at that moment. Failures give plain fallbacks instead of errors: an empty list, false, the
 * folder's own name or no colour.
 */
#include "calendar/store/CalendarFolderDisk.h"

#include "calendar/store/MoveMarker.h"
#include "platform/RegularFile.h"

#include <QColor>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel::calendar {

namespace {
// Accepts "#" with six or eight digits and uses the first six, so "#3366CC" and "#3366CCFF" both
// give 0x3366CC. The last two digits are not checked.
std::optional<quint32> folderParseColor(QString text)
{
    text = text.trimmed();
    if (!text.startsWith(QLatin1Char('#')) || (text.size() != 7 && text.size() != 9)) return std::nullopt;
    bool ok = false;
    const quint32 rgb = text.mid(1, 6).toUInt(&ok, 16);
    return ok ? std::optional<quint32>(rgb) : std::nullopt;
}

// A calendar folder's name or colour file; a pipe or a device in its place reads as empty.
QString folderReadSmallFile(const QString &path)
{
    constexpr qint64 smallFileBytes = 4096;
    const RegularFile::Read read = RegularFile::read(path, smallFileBytes);
    return read.ok() ? QString::fromUtf8(read.bytes).trimmed() : QString();
}

QString folderFile(const QString &folder, const char *name)
{
    return folder + QLatin1Char('/') + QLatin1String(name);
}
} // namespace

// The same four names that readFacts looks at, compared with case. A new fact file has to be added
// in both places.
bool CalendarFolderDisk::isFolderFact(const QString &name)
{
    return name == QLatin1String(displayNameFile) || name == QLatin1String(colorFile) ||
           name == QLatin1String(readOnlyMarker) || name == QLatin1String(subscriptionMarker);
}

// Follows symbolic links, so a link to a regular file gets its target's stamp. When the result is
// false, the caller's stamp is left untouched.
bool CalendarFolderDisk::stamp(const QString &path, Stamp *stamp)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp->size = st.st_size;
    // Widened to 64 bits before multiplying, so the product does not overflow a narrower time
    // type: 5 s and 20 ns give 5000000020.
    stamp->mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // A rewrite that restores the modification time still moves the change time, and a file
    // renamed over the old one brings another inode.
    stamp->ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    stamp->inode = st.st_ino;
    return true;
}

QStringList CalendarFolderDisk::calendarFiles(const QString &folder)
{
    static const size_t suffixLength = strlen(MoveMarker::suffix);
    QStringList out;
    QStringList marked;
    // A folder that cannot be opened gives the same empty list as one without events.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return out;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        const size_t len = strlen(name);
        // Markers are only collected here. readdir returns entries in no set order, so the old
        // file may still be to come, and the check waits until the loop is done.
        if (name[0] == '.' && len > suffixLength &&
            qstrcmp(name + len - suffixLength, MoveMarker::suffix) == 0)
            marked.append(MoveMarker::markedName(QFile::decodeName(name)));
        // Skips hidden names, markers included. The length test comes before the pointer
        // arithmetic, which would otherwise start before the name. Case is ignored, so "A.ICS"
        // counts.
        if (name[0] == '.' || len < 4 || qstrnicmp(name + len - 4, ".ics", 4) != 0) continue;
        // Some file systems report no entry type, so a directory may pass here; stamp refuses it
        // later.
        if (entry->d_type == DT_DIR) continue;
        out.append(QFile::decodeName(name));
    }
    ::closedir(dir);
    // The old file of a move whose copy is written already: the copy is the event now.
    for (const QString &old : std::as_const(marked))
        if (out.contains(old) && MoveMarker::hides(folder, old)) out.removeOne(old);
    // Makes the order independent of readdir; it goes by character code, so "B.ics" precedes
    // "a.ics".
    std::sort(out.begin(), out.end());
    return out;
}

void CalendarFolderDisk::readFacts(const QString &folder, CalendarRef &info)
{
    const QString name = folderReadSmallFile(folderFile(folder, displayNameFile));
    info.title = name.isEmpty() ? QFileInfo(folder).fileName() : name;
    // Reset first, so a reused record does not keep an old colour when the file is missing or
    // unreadable as a colour.
    info.color = QColor();
    if (const auto rgb = folderParseColor(folderReadSmallFile(folderFile(folder, colorFile))))
        info.color = QColor::fromRgb(QRgb(*rgb));
    // Either a folder without write permission or the marker file is enough.
    info.readOnly = ::access(QFile::encodeName(folder).constData(), W_OK) != 0 ||
                    QFileInfo::exists(folderFile(folder, readOnlyMarker));
    info.subscription = QFileInfo::exists(folderFile(folder, subscriptionMarker));
}

// The letter "c" and the first 16 hex digits of the path's SHA-1, 17 characters in all. The same
// path gives the same id; a renamed or moved folder gets a new one. It never holds the ":" or "/"
// that event ids use as separators.
QString CalendarFolderDisk::calendarId(const QString &folder)
{
    return QStringLiteral("c") +
           QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha1)
                                   .toHex()
                                   .left(16));
}

} // namespace tessel::calendar
