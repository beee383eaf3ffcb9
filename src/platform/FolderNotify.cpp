#include "platform/FolderNotify.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/fanotify.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace tessel {

namespace {
// The folder and name of each change, and the file handle of the changed file itself: a marked file is
// known by its own handle, a marked folder's entries by the folder's.
constexpr unsigned int folderNotifyFlags =
    FAN_CLASS_NOTIF | FAN_REPORT_FID | FAN_REPORT_DIR_FID | FAN_REPORT_NAME | FAN_CLOEXEC | FAN_NONBLOCK;
constexpr int folderNotifyHandleMax = 128; // MAX_HANDLE_SZ

// The key a file is known by: its file system's id, then its handle's type and bytes, as an event
// carries them.
QByteArray folderNotifyKey(const __kernel_fsid_t &fsid, const file_handle &handle)
{
    QByteArray key;
    key.reserve(int(sizeof fsid + sizeof handle.handle_type + handle.handle_bytes));
    key.append(reinterpret_cast<const char *>(&fsid), sizeof fsid);
    key.append(reinterpret_cast<const char *>(&handle.handle_type), sizeof handle.handle_type);
    key.append(reinterpret_cast<const char *>(handle.f_handle), int(handle.handle_bytes));
    return key;
}
} // namespace

std::unique_ptr<FolderNotify> FolderNotify::open(int *error)
{
    const int fd = ::fanotify_init(folderNotifyFlags, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno;
        return nullptr;
    }
    return std::unique_ptr<FolderNotify>(new FolderNotify(fd));
}

FolderNotify::~FolderNotify()
{
    if (m_fd >= 0) ::close(m_fd);
}

bool FolderNotify::gone(int error)
{
    return error == ENOENT || error == ENOTDIR || error == EACCES || error == ELOOP ||
           error == ENAMETOOLONG || error == ENXIO;
}

int FolderNotify::mark(const QString &path, quint64 mask)
{
    // The mark and the handle are taken of one open file, so that both are of the same file even if the
    // path is replaced meanwhile. The kernel marks only what the user may read, as this open asks.
    const int file =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) return errno;
    struct statfs fs
    {
    };
    struct
    {
        file_handle handle;
        unsigned char bytes[folderNotifyHandleMax];
    } handle{};
    handle.handle.handle_bytes = folderNotifyHandleMax;
    int mountId = 0;
    int error = 0;
    if (::fstatfs(file, &fs) != 0 ||
        ::name_to_handle_at(file, "", &handle.handle, &mountId, AT_EMPTY_PATH) != 0 ||
        ::fanotify_mark(m_fd, FAN_MARK_ADD, mask, file, nullptr) != 0)
        error = errno;
    ::close(file);
    if (error != 0) return error;
    __kernel_fsid_t fsid{};
    static_assert(sizeof fsid == sizeof fs.f_fsid);
    std::memcpy(&fsid, &fs.f_fsid, sizeof fsid);
    const QByteArray key = folderNotifyKey(fsid, handle.handle);
    unmark(path);
    m_paths.insert(key, path);
    m_marked.insert(path, {key, mask});
    return 0;
}

void FolderNotify::unmark(const QString &path)
{
    const auto it = m_marked.constFind(path);
    if (it == m_marked.cend()) return;
    const Marked marked = *it;
    m_marked.erase(it);
    m_paths.remove(marked.key, path);
    // The kernel's mark goes with the file once nothing names it; a path since replaced leaves the old
    // file's mark until that file goes, its events then unknown here.
    if (!m_paths.contains(marked.key))
        ::fanotify_mark(m_fd, FAN_MARK_REMOVE, marked.mask, AT_FDCWD, QFile::encodeName(path).constData());
}

void FolderNotify::clear()
{
    ::fanotify_mark(m_fd, FAN_MARK_FLUSH, 0, AT_FDCWD, nullptr);
    m_paths.clear();
    m_marked.clear();
}

bool FolderNotify::read(QList<Event> *events, bool *overflow)
{
    alignas(fanotify_event_metadata) char buffer[16384];
    bool any = false;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0) break;
        any = true;
        ssize_t left = n;
        for (auto *meta = reinterpret_cast<const fanotify_event_metadata *>(buffer); FAN_EVENT_OK(meta, left);
             meta = FAN_EVENT_NEXT(meta, left)) {
            if (meta->fd >= 0) ::close(meta->fd);
            if (meta->vers != FANOTIFY_METADATA_VERSION || (meta->mask & FAN_Q_OVERFLOW)) {
                // Changes were lost, or told in a form not read here: nothing said can be trusted.
                *overflow = true;
                continue;
            }
            bool known = false;
            const char *record = reinterpret_cast<const char *>(meta) + meta->metadata_len;
            const char *end = reinterpret_cast<const char *>(meta) + meta->event_len;
            while (record + sizeof(fanotify_event_info_header) <= end) {
                const auto *header = reinterpret_cast<const fanotify_event_info_header *>(record);
                if (header->len < sizeof(fanotify_event_info_header) || record + header->len > end) break;
                const char *next = record + header->len;
                const bool fid = header->info_type == FAN_EVENT_INFO_TYPE_FID ||
                                 header->info_type == FAN_EVENT_INFO_TYPE_DFID ||
                                 header->info_type == FAN_EVENT_INFO_TYPE_DFID_NAME;
                record = next;
                if (!fid || header->len < sizeof(fanotify_event_info_fid) + sizeof(file_handle)) continue;
                const auto *info = reinterpret_cast<const fanotify_event_info_fid *>(header);
                const auto *handle = reinterpret_cast<const file_handle *>(info->handle);
                const char *bytesEnd =
                    reinterpret_cast<const char *>(handle->f_handle) + handle->handle_bytes;
                if (bytesEnd > next) continue;
                QString name;
                if (header->info_type == FAN_EVENT_INFO_TYPE_DFID_NAME) {
                    name = QFile::decodeName(
                        QByteArray(bytesEnd, int(qstrnlen(bytesEnd, size_t(next - bytesEnd)))));
                    // A change to the folder itself is told by its own handle and the name ".".
                    if (name == QLatin1String(".")) name.clear();
                }
                const QByteArray key = folderNotifyKey(info->fsid, *handle);
                for (auto it = m_paths.constFind(key); it != m_paths.cend() && it.key() == key; ++it) {
                    events->append({*it, name, meta->mask});
                    known = true;
                }
            }
            if (!known) events->append({QString(), QString(), meta->mask});
        }
    }
    return any;
}

} // namespace tessel
