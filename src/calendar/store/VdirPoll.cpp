#include "calendar/store/VdirPoll.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace tessel::calendar {

namespace {
// A calendar folder is the third level: the root, its account folders, their calendar folders.
constexpr int pollCalendarDepth = 2;
} // namespace

VdirPoll::VdirPoll(QStringList roots) : m_roots(std::move(roots)) {}

VdirPoll::Found VdirPoll::look(bool everyFile)
{
    m_lookNs = FileStamp::nowNs();
    Found found;
    QHash<QString, Folder> folders;
    for (const QString &root : m_roots)
        lookAt(root, 0, everyFile || !m_taken, folders, found);
    // A folder came or went (a root made later among them).
    if (folders.size() != m_folders.size() ||
        std::any_of(folders.keyBegin(), folders.keyEnd(),
                    [&](const QString &p) { return !m_folders.contains(p); }))
        found.folders = true;
    m_folders = std::move(folders);
    if (!m_taken) {
        m_taken = true;
        return {};
    }
    return found;
}

void VdirPoll::lookAt(const QString &path, int depth, bool everyFile, QHash<QString, Folder> &now,
                      Found &found)
{
    if (now.contains(path)) return; // reached twice: a link, or a root inside another
    Folder folder;
    folder.depth = depth;
    if (!FileStamp::read(path, m_lookNs, &folder.stamp) || !S_ISDIR(folder.stamp.mode)) return;
    const auto was = m_folders.constFind(path);
    const Folder *before = was != m_folders.cend() ? &*was : nullptr;
    // A folder replaced, or its mode or owner changed: whether it may be read or written.
    if (before && (before->depth != depth || before->stamp.inode != folder.stamp.inode ||
                   before->stamp.mode != folder.stamp.mode || before->stamp.owner != folder.stamp.owner))
        found.folders = true;
    const bool moved = !before || !before->stamp.sameAs(folder.stamp) || before->stamp.fresh;
    if (depth == pollCalendarDepth) {
        if (moved || everyFile || before->settling) {
            listFiles(path, before, folder, found);
        } else {
            folder.folders = before->folders;
            folder.files = before->files;
        }
        now.insert(path, std::move(folder));
        return;
    }
    if (moved) {
        // Unsorted: a sorted listing sorts by the locale's collator, and the order tells nothing here.
        for (const QFileInfo &inside :
             QDir(path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted))
            folder.folders.append(inside.absoluteFilePath());
    } else {
        folder.folders = before->folders;
    }
    const QStringList inside = folder.folders;
    now.insert(path, std::move(folder));
    for (const QString &sub : inside)
        lookAt(sub, depth + 1, everyFile, now, found);
}

void VdirPoll::listFiles(const QString &path, const Folder *before, Folder &folder, Found &found) const
{
    // Each file is named to its folder, not by its whole path: a walk of thousands of files costs the
    // stat of each and little else.
    const QString prefix = path + QLatin1Char('/');
    if (DIR *dir = ::opendir(QFile::encodeName(path).constData())) {
        const int at = ::dirfd(dir);
        while (const dirent *entry = ::readdir(dir)) {
            const char *name = entry->d_name;
            if (qstrcmp(name, ".") == 0 || qstrcmp(name, "..") == 0) continue;
            if (entry->d_type == DT_DIR) {
                folder.folders.append(QFile::decodeName(name));
                continue;
            }
            Stamp stamp; // a link to nothing keeps the empty stamp: it is there, and unreadable
            struct stat st
            {
            };
            if (::fstatat(at, name, &st, 0) == 0) {
                stamp = FileStamp::of(st, m_lookNs);
                if (S_ISDIR(st.st_mode)) {
                    folder.folders.append(QFile::decodeName(name));
                    continue;
                }
            }
            const QByteArray key(name);
            folder.files.insert(key, stamp);
            folder.settling = folder.settling || stamp.fresh;
            if (!m_taken) continue;
            const auto old = before ? before->files.constFind(key) : folder.files.cend();
            if (!before || old == before->files.cend() || !old->sameAs(stamp) || (old->fresh && !stamp.fresh))
                found.files.insert(prefix + QFile::decodeName(name));
        }
        ::closedir(dir);
    }
    std::sort(folder.folders.begin(), folder.folders.end());
    if (!before || !m_taken) return;
    for (auto it = before->files.cbegin(); it != before->files.cend(); ++it)
        if (!folder.files.contains(it.key())) found.files.insert(prefix + QFile::decodeName(it.key()));
    // A folder made, renamed or removed in a calendar folder, as inotify tells of one.
    if (folder.folders != before->folders) found.folders = true;
}

} // namespace tessel::calendar
