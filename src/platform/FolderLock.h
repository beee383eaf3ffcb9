#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <functional>

namespace tessel {

// An exclusive lock on a folder, between this program's own writers (other processes and other
// threads alike): held from the check of a file to its rename, so two saves of one file take turns
// instead of both passing the check. Advisory: other programs do not take it, which is why writers
// look at the file once more just before the rename.
//
// Taking it never blocks: it is tried again about every 10 ms until `deadline`, a point on the
// monotonic clock, so a busy machine that stretches the pauses makes the tries fewer, never the wait
// longer. A calendar save waits half a second at the very most, and only while another save of the
// same folder runs; the settings on the main thread try once (a deadline already passed), the end of
// the process waits once for them all (see `Defaults`). Then `busy` says so and the caller refuses or
// tries later. A folder whose file system keeps no locks (or that cannot be opened: the write reports
// that itself) answers `unsupported`, and the write goes on with its last look alone. Released when
// the object goes (or when the process dies).
class FolderLock
{
public:
    enum class State { held, busy, unsupported };
    static constexpr int defaultWaitMs = 500;

    explicit FolderLock(const QString &folder, QDeadlineTimer deadline = QDeadlineTimer(defaultWaitMs));
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    [[nodiscard]] State state() const { return m_state; }
    // Held, or nothing to hold on this file system: the write may go on.
    [[nodiscard]] bool mayWrite() const { return m_state != State::busy; }

    // Runs each time a try finds the folder held elsewhere, before the pause or the answer `busy`
    // (tests count the tries, let the holder go, or stretch the try as a busy machine would).
    static std::function<void(const QString &folder)> &busyForTests();

private:
    int m_fd = -1;
    State m_state = State::unsupported;
};

} // namespace tessel
