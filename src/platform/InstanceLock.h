#pragma once

#include <QString>

namespace tessel {

// The claim on being the one running copy of the program: an exclusive lock (flock) on a file, taken
// without waiting. Testing and taking are one step, so of launches made at the same moment exactly
// one holds it. It is held until `release` or the object goes, and the system lets go of it when the
// process ends, however it ends, so a crash leaves no claim behind. Programs this one starts do not
// inherit it. The file itself is never removed: a launch that had just opened it would lock a file
// nobody else sees. Owned by one thread at a time; UrlHandoff keeps the program's one.
class InstanceLock
{
public:
    enum class Taken {
        taken,         // this object holds the lock (it may have held it already)
        heldElsewhere, // another open of the file, in this process or another, holds it
        failed,        // the file cannot be opened or locked; `failure` says why
    };

    InstanceLock() = default;
    explicit InstanceLock(QString path);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    [[nodiscard]] const QString &path() const { return m_path; }
    // Tries the lock once, creating the file (mode 0600) when it is missing.
    Taken take();
    [[nodiscard]] bool isHeld() const { return m_fd >= 0; }
    // Why the last `take` failed, for the log.
    [[nodiscard]] const QString &failure() const { return m_failure; }
    void release();

private:
    QString m_path;
    QString m_failure;
    int m_fd = -1;
};

} // namespace tessel
