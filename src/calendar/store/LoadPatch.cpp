#include "calendar/store/LoadPatch.h"

#include "calendar/rules/CombineIdentical.h"
#include "calendar/rules/HiddenEvents.h"
#include "calendar/store/MappedSeries.h"
#include "calendar/store/OccurrenceMapping.h"

#include <vector>

namespace tessel::calendar {

LoadPatch::Basis LoadPatch::basis(const AttendanceLayers::Owner &owner, bool trips,
                                  const QStringList &copyKeys)
{
    Basis b;
    b.owner = owner;
    b.plain = !trips;
    if (b.plain) {
        b.copyKeys.reserve(copyKeys.size());
        for (const QString &key : copyKeys)
            ++b.copyKeys[key];
    }
    return b;
}

bool LoadPatch::keptFirstCopies(const OccurrenceList &unfiltered, const QStringList &copyKeys,
                                const OccurrenceList &list, const HiddenEvents::Filter &shown)
{
    if (copyKeys.size() != unfiltered.size()) return false;
    QSet<QString> seen;
    seen.reserve(copyKeys.size());
    qsizetype at = 0;
    for (qsizetype i = 0; i < unfiltered.size(); ++i) {
        const OccurrenceList::Item &o = unfiltered.item(i);
        if (!shown.keeps(*o)) continue;
        const QString &key = copyKeys[i];
        if (seen.contains(key)) continue;
        seen.insert(key);
        if (at >= list.size() || list.item(at) != o) return false;
        ++at;
    }
    return at == list.size();
}

std::optional<LoadPatch::Lists> LoadPatch::apply(const Lists &before, Basis &basis, const RecordList &records,
                                                 const QStringList &files, MappedSeries &mapping,
                                                 quint64 settings)
{
    if (!basis.plain || files.isEmpty()) return std::nullopt;
    // An event id is "<calendar id>:<file name>", or that and "/<UID>" in a file of several series.
    const auto changed = [&files](const QString &eventID) {
        for (const QString &f : files) {
            const qsizetype n = f.size();
            if (eventID.size() >= n && (eventID.size() == n || eventID[n] == QLatin1Char('/')) &&
                QStringView(eventID).left(n) == QStringView(f))
                return true;
        }
        return false;
    };

    // The changed files' records as they are now, and where they stand in the answer.
    QList<EventRecord> added;
    std::vector<qsizetype> addedAt;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!changed(records.eventID(i))) continue;
        // Without a start the mapping reads the clock: such a record is mapped with the whole list.
        if (!records.start(i).isValid()) return std::nullopt;
        added.append(records.record(i));
        addedAt.push_back(i);
    }
    // The user as the whole answer names them: another owner reads every occurrence again.
    if (OccurrenceMapping::layerOwner(records) != basis.owner) return std::nullopt;
    std::optional<MappedSeries::Mapped> mapped = mapping.alone(added, settings, basis.owner);
    if (!mapped || mapped->trips) return std::nullopt;

    // A changed occurrence that was, or comes in as, a copy of another folds with it: made whole.
    // Copies among the unchanged ones fold as they did, and stay as published.
    QSet<QString> gone;
    std::vector<qsizetype> goneAt;
    for (qsizetype i = 0; i < before.unfiltered.size(); ++i) {
        const Occurrence &o = before.unfiltered[i];
        if (!changed(o.eventID)) continue;
        const QString key = CombineIdentical::copyKey(o);
        if (basis.copyKeys.value(key) != 1 || gone.contains(key)) return std::nullopt;
        gone.insert(key);
        goneAt.push_back(i);
    }
    QSet<QString> coming;
    for (const QString &key : std::as_const(mapped->copyKeys)) {
        if (coming.contains(key) || (basis.copyKeys.contains(key) && !gone.contains(key)))
            return std::nullopt;
        coming.insert(key);
    }

    // Files written again as they were (a sync tool touching them): the same occurrences in the same
    // places, so the lists published before stand.
    if (goneAt.size() == addedAt.size()) {
        bool same = true;
        for (size_t k = 0; same && k < goneAt.size(); ++k)
            same =
                goneAt[k] == addedAt[k] && before.unfiltered[goneAt[k]] == mapped->occurrences[qsizetype(k)];
        if (same) {
            Lists kept{before.unfiltered, before.list, true};
            return kept;
        }
    }

    // The unfiltered list: the answer's order, each unchanged record's occurrence as published,
    // shared with the lists before.
    OccurrenceList::Items unfiltered;
    unfiltered.reserve(size_t(records.size()));
    qsizetype old = 0;
    size_t next = 0;
    size_t skip = 0;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (next < addedAt.size() && addedAt[next] == i) {
            unfiltered.push_back(mapped->occurrences.item(qsizetype(next)));
            ++next;
            continue;
        }
        for (; skip < goneAt.size() && goneAt[skip] == old; ++skip)
            ++old;
        if (old == before.unfiltered.size()) return std::nullopt;
        const QString &was = before.unfiltered[old].eventID;
        const QString &is = records.eventID(i);
        if (was.constData() != is.constData() && was != is)
            return std::nullopt; // not the answer these lists were made from
        unfiltered.push_back(before.unfiltered.item(old));
        ++old;
    }
    for (; skip < goneAt.size() && goneAt[skip] == old; ++skip)
        ++old;
    if (old != before.unfiltered.size()) return std::nullopt;
    Lists out;
    out.unfiltered = OccurrenceList(std::move(unfiltered));

    // The published list: the changed rows fold with nothing, so it is the list before without
    // them and with them where the unfiltered list has them; the unchanged rows were hidden, shown
    // or folded away before, and only the changed ones are asked.
    const HiddenEvents::Filter shown = HiddenEvents::filter();
    bool keepsAdded = true;
    for (const Occurrence &o : std::as_const(mapped->occurrences))
        keepsAdded = keepsAdded && shown.keeps(o);
    if (before.list.sameAs(before.unfiltered) && keepsAdded) {
        out.list = out.unfiltered;
    } else {
        OccurrenceList::Items list;
        list.reserve(size_t(out.unfiltered.size()));
        qsizetype was = 0;
        next = 0;
        for (qsizetype i = 0; i < out.unfiltered.size(); ++i) {
            const OccurrenceList::Item &o = out.unfiltered.item(i);
            if (next < addedAt.size() && addedAt[next] == i) {
                ++next;
                if (shown.keeps(*o)) list.push_back(o);
                continue;
            }
            while (was < before.list.size() && changed(before.list[was].eventID))
                ++was;
            // The same occurrence as published: shown before, shown now.
            if (was < before.list.size() && before.list.item(was) == o) {
                list.push_back(o);
                ++was;
            }
        }
        for (; was < before.list.size(); ++was)
            if (!changed(before.list[was].eventID)) return std::nullopt;
        out.list = OccurrenceList(std::move(list));
    }

    for (const QString &key : std::as_const(gone))
        basis.copyKeys.remove(key);
    for (const QString &key : std::as_const(coming))
        basis.copyKeys.insert(key, 1);
    return out;
}

} // namespace tessel::calendar
