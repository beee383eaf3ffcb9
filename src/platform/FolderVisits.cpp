/*
 * Tells a walk whether a folder is new to it by its device and inode, which stay the same
 * whichever path leads there.
 */
#include "platform/FolderVisits.h"

#include <QFile>

#include <sys/stat.h>

namespace tessel {

bool FolderVisits::enter(const QString &folder)
{
    struct stat self
    {
    };
    if (::stat(QFile::encodeName(folder).constData(), &self) != 0 || !S_ISDIR(self.st_mode)) return false;
    const std::pair<quint64, quint64> key{quint64(self.st_dev), quint64(self.st_ino)};
    if (m_seen.contains(key)) return false;
    m_seen.insert(key);
    return true;
}

} // namespace tessel
