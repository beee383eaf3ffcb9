#include "calendar/store/VdirPoll.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel::calendar {

namespace {
// A calendar folder is the third level: the root, its account folders, their calendar folders.
constexpr int pollCalendarDepth = 2;
} // namespace

VdirPoll::VdirPoll(QStringList roots) : m_roots(std::move(roots)) {}

VdirPoll::Found VdirPoll::look()
{
    m_lookNs = FileStamp::nowNs();
    ++m_looks;
    Found found;
    for (const QString &root : m_roots)
        lookAt(root, 0, found);
    // A folder not reached went (or is no longer a folder).
    const qsizetype gone = m_folders.removeIf([&](QHash<QString, Folder>::iterator it) {
        if (it->look == m_looks) return false;
        m_calendarsMoved = m_calendarsMoved || it->depth == pollCalendarDepth;
        return true;
    });
    found.folders = found.folders || gone > 0;
    if (!m_taken) {
        // Every file's stamp was just read.
        m_taken = true;
        return {};
    }
    sweep(found);
    return found;
}

void VdirPoll::lookAt(const QString &path, int depth, Found &found)
{
    auto it = m_folders.find(path);
    if (it != m_folders.end() && it->look == m_looks)
        return; // reached twice: a link, or a root inside another
    Stamp stamp;
    if (!FileStamp::read(path, m_lookNs, &stamp) || !S_ISDIR(stamp.mode)) return;
    const bool known = it != m_folders.end();
    if (!known) it = m_folders.insert(path, Folder{});
    Folder &folder = *it;
    const bool otherDepth = known && folder.depth != depth;
    // A folder came, was replaced or moved to another level, or its mode or owner changed: whether it
    // may be read or written.
    if (!known || otherDepth || folder.stamp.inode != stamp.inode || folder.stamp.mode != stamp.mode ||
        folder.stamp.owner != stamp.owner)
        found.folders = true;
    if ((!known && depth == pollCalendarDepth) ||
        (otherDepth && (depth == pollCalendarDepth || folder.depth == pollCalendarDepth)))
        m_calendarsMoved = true;
    const bool moved = !known || otherDepth || !folder.stamp.sameAs(stamp) || folder.stamp.fresh;
    if (otherDepth) {
        folder.files.clear();
        folder.settling = false;
    }
    folder.stamp = stamp;
    folder.depth = depth;
    folder.look = m_looks;
    if (depth == pollCalendarDepth) {
        if (moved || folder.settling) listFiles(path, folder, found);
        return;
    }
    if (moved) {
        folder.folders.clear();
        // Unsorted: a sorted listing sorts by the locale's collator, and the order tells nothing here.
        for (const QFileInfo &inside :
             QDir(path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted))
            folder.folders.append(inside.absoluteFilePath());
    }
    // A copy: the folders below are added to the same table, which may move `folder`.
    const QStringList inside = folder.folders;
    for (const QString &sub : inside)
        lookAt(sub, depth + 1, found);
}

void VdirPoll::listFiles(const QString &path, Folder &folder, Found &found) const
{
    // Each file is named to its folder, not by its whole path: a listing of thousands of files costs the
    // stat of each and little else.
    std::vector<File> files;
    QStringList folders;
    bool settling = false;
    if (DIR *dir = ::opendir(QFile::encodeName(path).constData())) {
        const int at = ::dirfd(dir);
        while (const dirent *entry = ::readdir(dir)) {
            const char *name = entry->d_name;
            if (qstrcmp(name, ".") == 0 || qstrcmp(name, "..") == 0) continue;
            if (entry->d_type == DT_DIR) {
                folders.append(QFile::decodeName(name));
                continue;
            }
            Stamp stamp; // a link to nothing keeps the empty stamp: it is there, and unreadable
            struct stat st
            {
            };
            if (::fstatat(at, name, &st, 0) == 0) {
                stamp = FileStamp::of(st, m_lookNs);
                if (S_ISDIR(st.st_mode)) {
                    folders.append(QFile::decodeName(name));
                    continue;
                }
            }
            files.push_back({QByteArray(name), stamp});
            settling = settling || stamp.fresh;
        }
        ::closedir(dir);
    }
    std::sort(files.begin(), files.end(), [](const File &a, const File &b) { return a.name < b.name; });
    std::sort(folders.begin(), folders.end());
    if (m_taken) {
        // Both lists by name: a file in one alone came or went, one in both may have changed.
        const QString prefix = path + QLatin1Char('/');
        const auto name = [&](const File &file) { return prefix + QFile::decodeName(file.name); };
        auto before = folder.files.cbegin();
        for (const File &file : files) {
            for (; before != folder.files.cend() && before->name < file.name; ++before)
                found.files.insert(name(*before));
            if (before != folder.files.cend() && before->name == file.name) {
                if (differs(before->stamp, file.stamp)) found.files.insert(name(file));
                ++before;
            } else {
                found.files.insert(name(file));
            }
        }
        for (; before != folder.files.cend(); ++before)
            found.files.insert(name(*before));
        // A folder made, renamed or removed in a calendar folder, as inotify tells of one.
        if (folders != folder.folders) found.folders = true;
    }
    folder.files = std::move(files);
    folder.folders = std::move(folders);
    folder.settling = settling;
}

void VdirPoll::sweep(Found &found)
{
    if (m_calendarsMoved) {
        m_calendars.clear();
        for (auto it = m_folders.cbegin(); it != m_folders.cend(); ++it)
            if (it->depth == pollCalendarDepth) m_calendars.append(it.key());
        std::sort(m_calendars.begin(), m_calendars.end());
        m_calendarsMoved = false;
    }
    qsizetype total = 0;
    for (const QString &path : std::as_const(m_calendars))
        total += qsizetype(m_folders.constFind(path)->files.size());
    // A slice each look: `sweepLooks` of them read every file, and the sweep goes on where it stopped.
    qsizetype left = (total + sweepLooks - 1) / sweepLooks;
    auto at = std::lower_bound(m_calendars.cbegin(), m_calendars.cend(), m_sweepFolder);
    if (at == m_calendars.cend() || *at != m_sweepFolder) m_sweepFile = 0;
    // At most once round: the folder it stopped in, then every other.
    for (qsizetype folders = 0; left > 0 && folders <= m_calendars.size(); ++folders) {
        if (at == m_calendars.cend()) at = m_calendars.cbegin();
        Folder &folder = *m_folders.find(*at);
        left -= sweepFolder(*at, folder, left, found);
        if (m_sweepFile >= qsizetype(folder.files.size())) {
            ++at;
            m_sweepFile = 0;
        }
    }
    m_sweepFolder = at != m_calendars.cend() ? *at : m_calendars.value(0);
}

qsizetype VdirPoll::sweepFolder(const QString &path, Folder &folder, qsizetype count, Found &found)
{
    const qsizetype from = m_sweepFile;
    const qsizetype to = std::min(qsizetype(folder.files.size()), from + count);
    if (from >= to) return 0;
    m_sweepFile = to;
    // The folder gone meanwhile: the next look's stat of it tells.
    const int at = ::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) return to - from;
    for (qsizetype i = from; i < to; ++i) {
        File &file = folder.files[size_t(i)];
        Stamp stamp; // gone, or a link to nothing: the empty stamp
        struct stat st
        {
        };
        if (::fstatat(at, file.name.constData(), &st, 0) == 0) stamp = FileStamp::of(st, m_lookNs);
        if (differs(file.stamp, stamp))
            found.files.insert(path + QLatin1Char('/') + QFile::decodeName(file.name));
        folder.settling = folder.settling || stamp.fresh;
        file.stamp = stamp;
    }
    ::close(at);
    return to - from;
}

bool VdirPoll::differs(const Stamp &before, const Stamp &now)
{
    return !before.sameAs(now) || (before.fresh && !now.fresh);
}

} // namespace tessel::calendar
