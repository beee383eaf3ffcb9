#pragma once

#include <QString>

namespace tessel {

// Holds an exclusive lock on an existing file or folder for as long as it lives, so that processes
// sharing a file can take turns at reading and replacing it (the read and the write that follows are
// one step for every other holder). Nothing is made for it: locking the folder a file lives in leaves no
// lock file among the person's own. The kernel drops the lock when the holder ends, however it ends.
//
// Blocking: waits for the holder before it. Lives on one thread, within one function's scope.
class FileLock
{
public:
    explicit FileLock(const QString &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // False when the file or folder could not be opened (it is missing, say) or locked; `error` says
    // why. The caller decides whether to go on without it.
    [[nodiscard]] bool held() const { return m_fd >= 0; }
    [[nodiscard]] int error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};

} // namespace tessel
