#pragma once

#include <QByteArray>
#include <QString>

namespace tessel {

// The claim on being the one running copy of the program: an exclusive lock (flock) on a file, taken
// without waiting. Testing and taking are one step, so of launches made at the same moment exactly
// one holds it. It is held until `release` or the object goes, and the system lets go of it when the
// process ends, however it ends, so a crash leaves no claim behind. Programs this one starts do not
// inherit it. A file that opens is never removed: a launch that had just opened it would lock a file
// nobody else sees.
//
// What stands at the path and cannot be opened as the file (a folder, a link, a socket, another user's
// file, a file of ours without read and write for us) would leave every launch unclaimed, each running
// on its own; a file with other names too (a hard link) opens, but the claim's writes (it empties the
// file, the holder's note) would reach the file under its other names. In a folder of this user's own
// (a real folder owned by us, mode 0700) it is put right before the lock is kept: a file of ours gets
// mode 0600 back and keeps its place (a copy that opened it before its mode changed may hold it);
// anything else, holding no lock, is removed (a link, never followed: its target stays as it is; a
// further name of a file: the file stays as it is under its others), or, a folder with something in it,
// renamed aside with all it holds ("<name>.moved-<n>"), and the file made anew. Elsewhere a take fails
// instead, leaving it as it is. Launches that find it so at once take turns on the folder's lock
// (FolderLock), so none removes what another has just put in place. Owned by one thread at a time;
// UrlHandoff keeps the program's one.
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
    // Tries the lock once, creating the file (mode 0600) when it is missing, or putting right what
    // stands in its place (see above). A take that gets the lock empties the file, its only name being
    // the path.
    Taken take();
    [[nodiscard]] bool isHeld() const { return m_fd >= 0; }
    // Why the last `take` failed, for the log.
    [[nodiscard]] const QString &failure() const { return m_failure; }
    // What the last `take` put right before it opened the file; empty when nothing.
    [[nodiscard]] const QString &mended() const { return m_mended; }
    // The holder leaves a line in the file for the launches that find it held: false when it holds no
    // lock, the file has been given another name since, or the line could not be written.
    bool leaveNote(const QByteArray &note);
    // What the holder had left in the file when the last `take` found the lock held elsewhere (up to
    // 256 bytes); empty otherwise.
    [[nodiscard]] const QByteArray &holderNote() const { return m_holderNote; }
    void release();

private:
    // Opens the file, putting right what stands in its place; -1 (errno set) when it cannot be opened.
    int open();
    // Removes a file with other names from the path, in a folder of our own and in turn with other
    // launches; false when it could not.
    bool mendLinked();
    QString m_path;
    QString m_failure;
    QString m_mended;
    QByteArray m_holderNote;
    int m_fd = -1;
};

} // namespace tessel
