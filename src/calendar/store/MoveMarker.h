#pragma once

#include <QString>
#include <QStringList>

namespace tessel::calendar {

// The mark a move between calendars leaves on the old file while it runs: a hidden file beside it,
// ".<name>.moved", naming the copy (and, for a file that keeps other series, the UID that moved), with
// digests of what the move takes from the old file and of the copy it writes. The move writes it
// first, then the copy, then takes the old file away, then the mark. A folder listing passes a marked
// file by once its copy exists, so a kill at any step leaves one copy in view; the next start finishes
// the move (`finishAll`). A file of several series cannot be passed by in part: there both copies show
// until that start. Any thread.
class MoveMarker
{
public:
    static constexpr const char *suffix = ".moved";

    // The marker of `fileName` in `folder`.
    [[nodiscard]] static QString pathFor(const QString &folder, const QString &fileName);
    // The marked name for a listed ".<name>.moved"; empty for any other name.
    [[nodiscard]] static QString markedName(const QString &listedName);
    // Marks `fileName` as moving to `copyPath`; `uid` empty: the whole file moves. `taken` is what the
    // move takes from the file as it read it (the whole file, or the series' part, see `IcsFileText`),
    // `copy` the copy's text. A failure's sentence names `what` moves (the marker is ours, not the
    // person's).
    static bool write(const QString &folder, const QString &fileName, const QString &copyPath,
                      const QString &uid, const QByteArray &taken, const QByteArray &copy,
                      const QString &what, QString *error);
    static void clear(const QString &folder, const QString &fileName);
    // True when `fileName` is marked as moved whole and its copy exists: readers pass it by.
    [[nodiscard]] static bool hides(const QString &folder, const QString &fileName);
    // Finishes the moves a kill cut short in the calendar folders under `roots`, down to `depth`
    // levels (links to folders followed, each folder once): a move whose copy exists loses its old
    // file (or the moved series from it); one whose copy was never written keeps it. The old file goes
    // as a save's removal does, only while it holds what the move took: where another program (a sync
    // tool) changed the moved event since, its update wins and the move is undone, the copy going while
    // it holds what the move wrote (else both stay, and the system log says so). Each folder is locked
    // as a save locks it. Answers how many markers went.
    static int finishAll(const QStringList &roots, int depth);
};

} // namespace tessel::calendar
