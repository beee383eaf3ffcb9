#include "platform/FileStamp.h"

#include <QFile>

#include <algorithm>
#include <sys/stat.h>
#include <time.h>

namespace tessel {

namespace {
// A stamp within this of the look may be followed by another change that leaves it as it is: the
// kernel stamps files with a clock that moves in ticks, and some file systems keep only seconds.
constexpr qint64 stampFreshNs = 1000000000;

qint64 stampNs(const timespec &t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}
} // namespace

bool FileStamp::sameAs(const FileStamp &other) const
{
    return size == other.size && mtimeNs == other.mtimeNs && ctimeNs == other.ctimeNs &&
           inode == other.inode && mode == other.mode && owner == other.owner;
}

qint64 FileStamp::nowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return stampNs(now);
}

FileStamp FileStamp::of(const struct stat &st, qint64 lookNs)
{
    FileStamp stamp;
    stamp.size = st.st_size;
    stamp.mtimeNs = stampNs(st.st_mtim);
    stamp.ctimeNs = stampNs(st.st_ctim);
    stamp.inode = st.st_ino;
    stamp.mode = st.st_mode;
    stamp.owner = st.st_uid;
    stamp.fresh = std::max(stamp.mtimeNs, stamp.ctimeNs) >= lookNs - stampFreshNs;
    return stamp;
}

bool FileStamp::read(const QString &path, qint64 lookNs, FileStamp *stamp)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    *stamp = of(st, lookNs);
    return true;
}

} // namespace tessel
