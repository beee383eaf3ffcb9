/*
 * Keeps a stored record of hidden event ids with their titles and leaves those events out of
 * occurrence lists. Hiding or showing an event reads the whole record, changes one entry and
 * writes it all back. Filtering instead reads the ids and the marker setting once, then tests
 * occurrences against that snapshot.
 */
#include "calendar/rules/HiddenEvents.h"

#include "calendar/model/FixtureSwitch.h"
#include "calendar/rules/WorkingLocation.h"
#include "platform/Defaults.h"

namespace tessel::calendar {

QString HiddenEvents::key()
{
    return FixtureSwitch::on() ? QStringLiteral("hidden.events.qa") : QStringLiteral("hidden.events");
}

QHash<QString, QString> HiddenEvents::all()
{
    QHash<QString, QString> out;
    const std::optional<QVariantMap> stored = Defaults::standard().dictionaryValue(key());
    if (!stored) return out;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            return {}; // not a string-to-string record: reads as empty
        out.insert(it.key(), it.value().toString());
    }
    return out;
}

static void hiddenEventsWrite(const QHash<QString, QString> &record)
{
    QVariantMap map;
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        map.insert(it.key(), it.value());
    Defaults::standard().setValue(HiddenEvents::key(), map);
}

void HiddenEvents::hide(const QString &eventID, const QString &title)
{
    // An entry under an empty id would drop every occurrence whose `eventID` is empty.
    if (eventID.isEmpty()) return;
    QHash<QString, QString> record = all();
    record.insert(eventID, title);
    hiddenEventsWrite(record);
}

void HiddenEvents::show(const QString &eventID)
{
    QHash<QString, QString> record = all();
    record.remove(eventID);
    hiddenEventsWrite(record);
}

HiddenEvents::Filter HiddenEvents::filter(const std::optional<QSet<QString>> &hidden)
{
    Filter f;
    // A given set replaces the stored ids even when it is empty; only `nullopt` reads the
    // defaults.
    if (hidden) {
        f.ids = *hidden;
    } else if (const auto stored = Defaults::standard().dictionaryValue(key())) {
        for (auto it = stored->cbegin(); it != stored->cend(); ++it)
            f.ids.insert(it.key());
    }
    f.showMarkers = WorkingLocation::shown();
    return f;
}

bool HiddenEvents::Filter::keeps(const Occurrence &o) const
{
    // Matches by event, not by occurrence: with "a" hidden, two occurrences whose `eventID` is "a"
    // both go.
    if (ids.contains(o.eventID)) return false;
    return showMarkers || !WorkingLocation::matches(o);
}

QList<Occurrence> HiddenEvents::drop(const QList<Occurrence> &occurrences,
                                     const std::optional<QSet<QString>> &hidden)
{
    const Filter f = filter(hidden);
    // With nothing to drop, the input comes back implicitly shared, with no occurrence copied.
    if (f.keepsAll()) return occurrences;
    QList<Occurrence> out;
    out.reserve(occurrences.size());
    for (const Occurrence &o : occurrences)
        if (f.keeps(o)) out.append(o);
    return out;
}

} // namespace tessel::calendar
