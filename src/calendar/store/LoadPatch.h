#pragma once

#include "calendar/model/EventRecord.h"
#include "calendar/model/Occurrence.h"
#include "calendar/model/OccurrenceList.h"
#include "calendar/rules/AttendanceLayers.h"
#include "calendar/rules/HiddenEvents.h"
#include "calendar/store/RecordList.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <optional>

namespace tessel::calendar {

class MappedSeries;

// The calendar loader's update of a published fetch when the event store answers its last answer
// with a few files changed: only those files' records are mapped, classified, hidden and folded,
// and the rest of both lists are the occurrences published before, shared, in their places. The
// lists are the ones a whole fetch of the same records gives; where that cannot be told from the
// changed files alone (the owner moved, a trip is in the list, a changed occurrence was or becomes
// a copy of another), `apply` declines and the fetch is made whole.
//
// Plain functions over values; runs on the loader's worker.
class LoadPatch
{
public:
    // What a fetch's lists were made under, kept with them for the next patch.
    struct Basis
    {
        AttendanceLayers::Owner owner;
        // Nothing in the lists is a leg of a trip: `copyKeys` counts every occurrence's copy key
        // (more than one where copies fold together).
        bool plain = false;
        QHash<QString, int> copyKeys;
    };
    struct Lists
    {
        OccurrenceList unfiltered; // every record mapped, in the records' order
        OccurrenceList list;       // hidden rows dropped, copies folded
        bool unchanged = false;    // the files were written again as they were: `before` itself
    };

    // The basis of lists a whole fetch made from `copyKeys` (one per unfiltered occurrence).
    [[nodiscard]] static Basis basis(const AttendanceLayers::Owner &owner, bool trips,
                                     const QStringList &copyKeys);

    // Whether folding `unfiltered` (with one copy key per occurrence) kept, of every set of shown
    // copies, the first one in the list's order, in its place: what `apply` needs of a list with
    // copies, since a later copy that wins takes the first one's place.
    [[nodiscard]] static bool keptFirstCopies(const OccurrenceList &unfiltered, const QStringList &copyKeys,
                                              const OccurrenceList &list, const HiddenEvents::Filter &shown);

    // `before` made under `basis` from the answer that `records` now is with the records of
    // `files` ("<calendar id>:<file name>") taken out and put in again; none when declined.
    // On success `basis` becomes the new lists'; declined, it is left as it was.
    [[nodiscard]] static std::optional<Lists> apply(const Lists &before, Basis &basis,
                                                    const RecordList &records, const QStringList &files,
                                                    MappedSeries &mapping, quint64 settings);
};

} // namespace tessel::calendar
