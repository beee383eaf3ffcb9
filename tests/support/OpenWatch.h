#pragma once

#include <QString>

namespace tessel::test {

// Tells when a file in one folder is opened, by this process or any other: an inotify watch on the
// folder, set when it is made and dropped with it. A test meets a program it started at the moment
// the program opens a file (a lock it looks at, say), not after a while that usually suffices.
class OpenWatch
{
public:
    explicit OpenWatch(const QString &folder);
    ~OpenWatch();
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    // Whether the watch is set: opens from now on are told.
    [[nodiscard]] bool watching() const { return m_watching; }
    // Waits up to `timeoutMs` for an open of the file `name` in the folder; whether one came.
    bool waitForOpen(const QString &name, int timeoutMs);

private:
    int m_fd = -1;
    bool m_watching = false;
};

} // namespace tessel::test
