#pragma once

#include "platform/RegularFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessel {

// The one way the program writes a file. `replace` writes the new text to a temporary file beside the
// old one, checking every step (each write, the file's fsync and close, the rename, the folder's
// fsync); any failure removes the temporary file, leaves the old file exactly as it was and answers
// the failure with a sentence for the person ("The disk is full: defaults.json was not saved."). The
// temporary file is hidden (".<name>.tmp-<pid>-<random>"), so calendar readers and folder listings
// pass it by; one left by a killed write is removed by `removeLeftovers` at the next start. `append`
// adds to the end of a log and, when it cannot add all of it, cuts the file back to its old length.
//
// Stateless; safe from any thread. A path that is a link is written through: its target is replaced
// and the link stays.
class FileSave
{
public:
    // The outcome of a write: `error` is the errno of the step that failed (0: written).
    struct Result
    {
        int error = 0;
        QString sentence; // for the person; empty when written
        [[nodiscard]] bool ok() const { return error == 0; }
        // No room left on the disk or in the user's quota.
        [[nodiscard]] bool diskFull() const;
        // The file was not the one the caller meant to replace (its last look said no, or another
        // program's save came first): that file stays, and `sentence` is empty (the caller knows why).
        [[nodiscard]] bool refused() const;
    };

    // Creates the file with exactly this mode: the owner's alone (settings, state, records).
    static constexpr int privateMode = 0600;
    // A new file's mode from the process's umask (calendar files, which other programs read too);
    // a replaced file keeps its own mode.
    static constexpr int usualMode = -1;

    // Writes `bytes` as the whole of `path`, making its folder when missing. `what` names the file in
    // the sentence ("the event “Standup”"); its name when empty.
    static Result replace(const QString &path, const QByteArray &bytes, const QString &what = {},
                          int mode = usualMode);
    // As `replace`, for a change made to the file as it was read (`seen`, its stamp; none: there was no
    // file): the new text takes its place only while the path still holds that very file. A program
    // that takes no lock (an editor) may save between the read and the rename, so the rename swaps the
    // two names in one step and the file it took out is looked at: another program's save goes back
    // in place at once, and the answer is `refused`, for the caller to read the file again and redo
    // its change. Where the file system cannot swap names, the look comes just before a plain rename.
    static Result replaceSeen(const QString &path, const QByteArray &bytes,
                              const std::optional<RegularFile::Stamp> &seen, const QString &what = {},
                              int mode = usualMode);
    // As `replaceSeen`, with the bytes read (`read`) standing for the file: the path must still hold
    // those very bytes, before the swap and in the file the swap took out. A stamp cannot tell a save
    // made in place, of the same length, within one tick of the file system's clock; the bytes can
    // (calendar files, which other programs write in many ways).
    static Result replaceRead(const QString &path, const QByteArray &bytes,
                              const std::optional<QByteArray> &read, const QString &what = {},
                              int mode = usualMode);
    // Removes `path`, and only while it still holds the bytes read (`read`): the file is moved aside
    // under a temporary name in one step and looked at there, so another program's save that came in
    // after the read goes back in place at once, and the answer is `refused`. A path that is a link
    // loses the link, not its target. A path already gone answers ENOENT.
    static Result removeRead(const QString &path, const QByteArray &read, const QString &what = {});
    // Adds `bytes` to the end of `path` (made when missing); a failed append leaves the file as it was.
    static Result append(const QString &path, const QByteArray &bytes, const QString &what = {},
                         int mode = usualMode);
    // The sentence for a write of `what` that failed with `error`.
    [[nodiscard]] static QString sentence(int error, const QString &what);

    // Removes the temporary files killed writes left in `folders` and in their subfolders down to
    // `depth` levels. A link to a folder is followed (a calendar folder may live elsewhere), each
    // folder visited once, so a link back up ends there. A file of a process that still runs stays.
    // Answers how many went.
    static int removeLeftovers(const QStringList &folders, int depth);
    // True for a temporary file's name that a write of a process other than `pid` made.
    [[nodiscard]] static bool isLeftover(const QString &fileName, qint64 ownPid);

    // Runs in `replace`, `replaceSeen` and `replaceRead` after the new text is written and synced and
    // every look at the old file is done, just before the new one takes its place, and in `removeRead`
    // just before the file leaves its name (tests kill the process there, or save the file as another
    // program would).
    static std::function<void(const QString &path)> &beforeRenameForTests();
};

} // namespace tessel
