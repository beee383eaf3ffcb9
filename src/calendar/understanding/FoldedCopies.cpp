/*
 * Keeps two separate records of copies folded into an event and joins them when a card asks. The
 * fetch side notes identical copies in a guarded in-memory hash keyed by occurrence id; Show once
 * writes a dictionary to the user defaults keyed by event id. Reading for a card starts from the
 * in-memory notes, then adds the stored copy, then may narrow the result to one copy per other
 * calendar. In-memory notes tied to a shared occurrence go in a sweep once nothing holds it, while
 * stored ones stay until they are undone or replaced.
 */
#include "calendar/understanding/FoldedCopies.h"

#include "platform/Defaults.h"
#include "platform/Guarded.h"

#include <QHash>
#include <QSet>
#include <QVariantMap>

namespace tessel::calendar {

namespace FoldedCopiesRecord {

// The copies folded into one kept occurrence; with an owner, only while a list holds it.
struct Kept
{
    // In the order noted, with no absorbed id twice. An entry gets its first copy in the same
    // locked step that creates it, so an empty list marks a brand-new entry.
    QList<CardCopy> copies;
    // Tells an entry that lives as long as its owner from one that stays until the reset. The weak
    // pointer alone can't: an unset one also counts as expired.
    bool owned = false;
    std::weak_ptr<const Occurrence> owner;
};
using ByKept = QHash<QString, Kept>;
// The Show once record: kept event id to the dropped copy's "id", "calendar", "detail" and "start".
using ShownOnce = QHash<QString, QHash<QString, QString>>;

// Built on the first call, which C++ makes happen once even when threads race for it.
Guarded<ByKept> &byKept()
{
    static Guarded<ByKept> record;
    return record;
}

// The stored record; empty when it is not a dictionary of dictionaries of texts.
ShownOnce read()
{
    ShownOnce out;
    const std::optional<QVariantMap> stored =
        Defaults::standard().dictionaryValue(QLatin1String(FoldedCopies::storeKey));
    if (!stored) return out;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantMap) return {};
        const QVariantMap entry = it.value().toMap();
        QHash<QString, QString> texts;
        for (auto field = entry.cbegin(); field != entry.cend(); ++field) {
            if (field.value().typeId() != QMetaType::QString) return {};
            texts.insert(field.key(), field.value().toString());
        }
        out.insert(it.key(), texts);
    }
    return out;
}

// Replaces the whole stored dictionary, so callers read the record, change it and pass all of it
// back. These are separate steps with no lock around them, which is why the Show once calls belong
// on one thread.
void write(const ShownOnce &record)
{
    QVariantMap map;
    for (auto it = record.cbegin(); it != record.cend(); ++it) {
        QVariantMap entry;
        for (auto field = it->cbegin(); field != it->cend(); ++field)
            entry.insert(field.key(), field.value());
        map.insert(it.key(), entry);
    }
    Defaults::standard().setValue(QLatin1String(FoldedCopies::storeKey), map);
}

} // namespace FoldedCopiesRecord

namespace {
void foldedNote(const Occurrence &kept, const std::shared_ptr<const Occurrence> *owner,
                const Occurrence &absorbed)
{
    // Looking for the id and appending happen under one lock, so two threads noting the same copy
    // can't both add it.
    FoldedCopiesRecord::byKept().with([&](FoldedCopiesRecord::ByKept &record) {
        FoldedCopiesRecord::Kept &entry = record[kept.id];
        // The newest list's occurrence stands for the entry; a note without one keeps it for good.
        if (owner && (entry.owned || entry.copies.isEmpty())) {
            // Runs before the duplicate check below on purpose: a refetch that notes the same copy
            // again must still move the entry to the new list's occurrence, or the next sweep
            // would drop it along with the old list.
            entry.owned = true;
            entry.owner = *owner;
        } else {
            entry.owned = false;
            entry.owner.reset();
        }
        for (const CardCopy &c : std::as_const(entry.copies)) {
            // Leaves just this lambda; the ownership set above stays.
            if (c.id == absorbed.id) return;
        }
        entry.copies.append(
            CardCopy{absorbed.id, absorbed.calendarTitle, CardCopy::describe(absorbed), absorbed});
    });
}
} // namespace

void FoldedCopies::noteIdentical(const Occurrence &kept, const Occurrence &absorbed)
{
    foldedNote(kept, nullptr, absorbed);
}

// A null `kept` notes nothing. The other overload passes no owner, so its note outlives each list
// and turns an owned entry into a lasting one.
void FoldedCopies::noteIdentical(const std::shared_ptr<const Occurrence> &kept, const Occurrence &absorbed)
{
    if (kept) foldedNote(*kept, &kept, absorbed);
}

void FoldedCopies::forgetUnheld()
{
    FoldedCopiesRecord::byKept().with([](FoldedCopiesRecord::ByKept &record) {
        // Without the `owned` test the lasting entries would go too, as their owner was reset.
        record.removeIf([](const auto &it) { return it->owned && it->owner.expired(); });
    });
}

void FoldedCopies::resetIdentical()
{
    FoldedCopiesRecord::byKept().with([](FoldedCopiesRecord::ByKept &record) { record.clear(); });
}

void FoldedCopies::noteShownOnce(const Occurrence &keep, const Occurrence &drop)
{
    FoldedCopiesRecord::ShownOnce record = FoldedCopiesRecord::read();
    // One entry per kept event, so a second Show once into it overwrites the first. The start is
    // turned into text because `read` accepts nothing else.
    record.insert(keep.eventID, {{QStringLiteral("id"), drop.eventID},
                                 {QStringLiteral("calendar"), drop.calendarTitle},
                                 {QStringLiteral("detail"), CardCopy::describe(drop)},
                                 {QStringLiteral("start"), QString::number(wholeT(drop.start))}});
    FoldedCopiesRecord::write(record);
}

void FoldedCopies::forgetShownOnce(const Occurrence &keep, const Occurrence &drop)
{
    FoldedCopiesRecord::ShownOnce record = FoldedCopiesRecord::read();
    // Only the fold this Undo belongs to: a later Show once into the same event replaced it, and
    // that copy stays hidden, so its record stays too.
    const auto entry = record.constFind(keep.eventID);
    if (entry != record.cend() && entry->value(QStringLiteral("id")) == drop.eventID)
        record.remove(keep.eventID);
    FoldedCopiesRecord::write(record);
}

QList<CardCopy> FoldedCopies::copies(const QString &keptID)
{
    // Returns a copy of the list, so the caller can use it after the lock is released; `value`
    // gives an empty list for an unknown id without adding an entry.
    return FoldedCopiesRecord::byKept().with(
        [&](const FoldedCopiesRecord::ByKept &record) { return record.value(keptID).copies; });
}

QList<CardCopy> FoldedCopies::copies(const Occurrence &occurrence)
{
    QList<CardCopy> list = copies(occurrence.id);
    const FoldedCopiesRecord::ShownOnce record = FoldedCopiesRecord::read();
    // Looked up by event id, not occurrence id, so occurrences that share an event id show the
    // same hidden copy.
    const auto entry = record.constFind(occurrence.eventID);
    if (entry == record.cend()) return list;
    const auto id = entry->constFind(QStringLiteral("id"));
    const auto calendar = entry->constFind(QStringLiteral("calendar"));
    // An entry without an id or a calendar can't name a copy, so it is passed over; a missing
    // detail just stays empty.
    if (id == entry->cend() || calendar == entry->cend()) return list;
    for (const CardCopy &c : list) {
        if (c.id == *id) return list;
    }
    // The defaults hold texts only, so this copy carries no occurrence and `elsewhere` has to
    // compare it by calendar title.
    list.append(CardCopy{*id, *calendar, entry->value(QStringLiteral("detail")), std::nullopt});
    return list;
}

QList<CardCopy> FoldedCopies::elsewhere(const Occurrence &occurrence)
{
    QList<CardCopy> out;
    QSet<QString> named;
    const QList<CardCopy> all = copies(occurrence);
    for (const CardCopy &copy : all) {
        // For an event on Work with copies on Work, Home, Home and Team, the result is the first
        // Home copy and the Team copy.
        const bool own = copy.occurrence ? copy.occurrence->calendarID == occurrence.calendarID
                                         : copy.calendar == occurrence.calendarTitle;
        if (own || named.contains(copy.calendar)) continue;
        named.insert(copy.calendar);
        out.append(copy);
    }
    return out;
}

} // namespace tessel::calendar
