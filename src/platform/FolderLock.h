#pragma once

#include <QString>

#include <functional>

namespace tessel {

// An exclusive lock on a folder, between this program's own writers (other processes and other
// threads alike): held from the check of a file to its rename, so two saves of one file take turns
// instead of both passing the check. Advisory: other programs do not take it, which is why writers
// look at the file once more just before the rename.
//
// Taking it never blocks: it is tried again for at most `attempts` short pauses (about 10 ms each),
// so a calendar save on the main thread waits half a second at the very most, and only while another
// save of the same folder runs (the settings on the main thread try once); then `busy` says so and
// the caller refuses or tries later. A folder whose file system
// keeps no locks (or that cannot be opened: the write reports that itself) answers `unsupported`,
// and the write goes on with its last look alone. Released when
// the object goes (or when the process dies).
class FolderLock
{
public:
    enum class State { held, busy, unsupported };
    static constexpr int defaultAttempts = 50;

    explicit FolderLock(const QString &folder, int attempts = defaultAttempts);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    [[nodiscard]] State state() const { return m_state; }
    // Held, or nothing to hold on this file system: the write may go on.
    [[nodiscard]] bool mayWrite() const { return m_state != State::busy; }

    // Runs each time a try finds the folder held elsewhere, before the pause or the answer `busy`
    // (tests count the tries, or let the holder go there).
    static std::function<void(const QString &folder)> &busyForTests();

private:
    int m_fd = -1;
    State m_state = State::unsupported;
};

} // namespace tessel
