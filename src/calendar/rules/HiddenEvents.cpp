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

QList<Occurrence> HiddenEvents::drop(const QList<Occurrence> &occurrences,
                                     const std::optional<QSet<QString>> &hidden)
{
    QSet<QString> ids;
    if (hidden) {
        ids = *hidden;
    } else if (const auto stored = Defaults::standard().dictionaryValue(key())) {
        for (auto it = stored->cbegin(); it != stored->cend(); ++it)
            ids.insert(it.key());
    }
    const bool showMarkers = WorkingLocation::shown();
    if (ids.isEmpty() && showMarkers) return occurrences;
    QList<Occurrence> out;
    out.reserve(occurrences.size());
    for (const Occurrence &o : occurrences) {
        if (ids.contains(o.eventID)) continue;
        if (!showMarkers && WorkingLocation::matches(o)) continue;
        out.append(o);
    }
    return out;
}

} // namespace tessel::calendar
