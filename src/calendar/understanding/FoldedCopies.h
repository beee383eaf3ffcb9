#pragma once

#include "calendar/model/CardCopy.h"
#include "calendar/model/Occurrence.h"

#include <QList>
#include <QString>

#include <memory>

namespace tessel::calendar {

// The copies of an event that the calendar window folded away, so the event's detail can still say
// where the other copy lives ("Also on"). Two sources: the store's identical-copy filter, which folds
// exact copies at every fetch (kept in memory under the kept occurrence's id, behind a lock, since it
// runs on the fetch thread, for as long as a list holds the kept occurrence), and Show once on a
// duplicate pair (kept in the user defaults under "dupes.folded", keyed by the kept event's id, until
// its Undo). Static members only; never made.
class FoldedCopies
{
public:
    static constexpr const char *storeKey = "dupes.folded";

    // Notes `absorbed` under `kept.id`, once per absorbed id, until `resetIdentical`. Any thread.
    static void noteIdentical(const Occurrence &kept, const Occurrence &absorbed);
    // As above for an occurrence a shared list holds: the note goes with `forgetUnheld` once no list
    // holds `kept` any more, so the folds of every day a fetch ever read are not all kept.
    static void noteIdentical(const std::shared_ptr<const Occurrence> &kept, const Occurrence &absorbed);
    // Lets go of the notes of occurrences no list holds any more. Any thread.
    static void forgetUnheld();
    // Empties the in-memory record. Any thread.
    static void resetIdentical();
    static void clear() { resetIdentical(); }

    // Records the Show once fold of `drop` into `keep`'s event, replacing an earlier one. Main thread.
    static void noteShownOnce(const Occurrence &keep, const Occurrence &drop);
    // Takes back the fold of `drop` into `keep`'s event; a later fold of another copy into the same
    // event stays. Main thread.
    static void forgetShownOnce(const Occurrence &keep, const Occurrence &drop);

    // The copies folded into `occurrence`: its identical copies in the order noted, then the copy
    // Show once hid from its event. Main thread.
    [[nodiscard]] static QList<CardCopy> copies(const Occurrence &occurrence);
    // What the card of `occurrence` lists under "Also on": of `copies(occurrence)`, the first copy on
    // each calendar other than its own (told by its id where the copy is at hand, else by its title),
    // so that copies piled on the event's own calendar name nothing and a calendar is named once.
    // Main thread.
    [[nodiscard]] static QList<CardCopy> elsewhere(const Occurrence &occurrence);
    // The identical copies noted under one occurrence id. Any thread.
    [[nodiscard]] static QList<CardCopy> copies(const QString &keptID);
};

} // namespace tessel::calendar
