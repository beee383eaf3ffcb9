#pragma once

#include "calendar/model/EventRecord.h"

#include <QList>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace tessel::calendar {

// The event index's answer for a window after a few files changed, made from the answer before
// rather than afresh: the records of the changed files leave, their new records go in at their
// places, everything else keeps its order. The order is the index's own (start, then event id;
// records of one file keep their order among equals), so the patched list is the one a fresh read
// gives. Plain functions on values, any thread.
class AnswerPatch
{
public:
    // A changed file's record with its start in milliseconds since the epoch.
    struct Added
    {
        qint64 startMs = 0;
        EventRecord record;
    };

    // The records of `before` whose file is not one of `files` ("<calendar id>:<file name>"), with
    // `added` in order among them. With `mayMove` the records of `before` are moved out of it (the
    // caller holds the only reference and drops it); otherwise they are copied.
    [[nodiscard]] static QList<EventRecord> apply(QList<EventRecord> &before, const QStringList &files,
                                                  std::vector<Added> added, bool mayMove);
    // The part of an event id that names its file: all of it, less the "/<UID>" of a file that holds
    // several series.
    [[nodiscard]] static QStringView fileOf(const QString &eventID);
};

} // namespace tessel::calendar
