#pragma once

#include <QList>
#include <QString>

namespace tessel {

// The program's own recogniser of postal addresses in free text, English and US-centred: a house
// number, a street name with its suffix ("St", "Avenue", ...) and an optional direction and unit
// ("Suite 200", "#4"), then optionally the city, the two-letter state and the ZIP code, on the same
// line after a comma or on the next line. A "City, ST 12345" line with no street before it is found
// too, as a match that holds no street. Pure; any thread.
namespace StreetAddress {

struct Match
{
    QString text;   // exactly as it stands in the source, line breaks included
    bool hasStreet; // a house number and a street
    qsizetype start = 0;
    bool operator==(const Match &) const = default;
};

// Every address in the text, in the order they stand; matches never overlap.
[[nodiscard]] QList<Match> find(const QString &text);

} // namespace StreetAddress

} // namespace tessel
