/*
 * Turns the lookup result for one place into the text that is shown and into JSON and back. toJson
 * and fromJson share the same seven keys, so a key added to one has to be added to the other.
 */
#include "calendar/assistant/AddressSuggestion.h"

#include "calendar/understanding/EventKinds.h"

namespace tessel::calendar::AddressSuggest {

QString Suggestion::full() const
{
    if (name.isEmpty()) return address;
    // Both sides are normalised before comparing. "Blue Hall" with "5 Main St" gives "Blue Hall, 5
    // Main St", while "Blue Hall, 5 Main St" stays as it is.
    if (EventKinds::normPlace(address).startsWith(EventKinds::normPlace(name))) return address;
    return name + QStringLiteral(", ") + address;
}

Suggestion Suggestion::none(double at)
{
    // The empty address makes found() false, while the time of the lookup is kept.
    return Suggestion{QString(), QString(), 0, QStringLiteral("map"), 0, 0, at};
}

QJsonObject Suggestion::toJson() const
{
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("address"), address},
                       {QStringLiteral("confidence"), confidence},
                       {QStringLiteral("source"), source},
                       {QStringLiteral("lat"), lat},
                       {QStringLiteral("lon"), lon},
                       {QStringLiteral("at"), at}};
}

std::optional<Suggestion> Suggestion::fromJson(const QJsonValue &value)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    // A missing key reads as undefined and fails the type test like a wrong type.
    for (const char *text : {"name", "address", "source"})
        if (!o.value(QLatin1String(text)).isString()) return std::nullopt;
    for (const char *number : {"confidence", "lat", "lon", "at"})
        if (!o.value(QLatin1String(number)).isDouble()) return std::nullopt;
    return Suggestion{
        o.value(QLatin1String("name")).toString(),       o.value(QLatin1String("address")).toString(),
        o.value(QLatin1String("confidence")).toDouble(), o.value(QLatin1String("source")).toString(),
        o.value(QLatin1String("lat")).toDouble(),        o.value(QLatin1String("lon")).toDouble(),
        o.value(QLatin1String("at")).toDouble()};
}

} // namespace tessel::calendar::AddressSuggest
