#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace tessel::calendar::AddressSuggest {

// The result for one place: found (an address) or the record of a lookup that found nothing.
struct Suggestion
{
    QString name;
    QString address;
    double confidence = 0;
    QString source; // "map", "map-unique", "ai", "on-device" or "invite"
    double lat = 0;
    double lon = 0;
    double at = 0; // seconds since 2001-01-01 UTC

    [[nodiscard]] bool found() const { return !address.isEmpty(); }
    // What is shown, copied and written: the address, with the name before it unless the address
    // already begins with it.
    [[nodiscard]] QString full() const;
    [[nodiscard]] static Suggestion none(double at);
    [[nodiscard]] QJsonObject toJson() const;
    // All seven keys are required, each of its type.
    [[nodiscard]] static std::optional<Suggestion> fromJson(const QJsonValue &value);
    friend bool operator==(const Suggestion &, const Suggestion &) = default;
};

} // namespace tessel::calendar::AddressSuggest
