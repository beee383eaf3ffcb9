#pragma once

#include "platform/WebCall.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QObject;

namespace tessel {

// One place a search found: its name (empty for a bare address), its address parts (each empty when
// the backend gave none) and its coordinates in degrees.
struct PlaceItem
{
    QString name;
    QString number;
    QString street;
    QString locality;
    QString area;
    QString postalCode;
    double lat = 0;
    double lon = 0;
    bool operator==(const PlaceItem &) const = default;
};

// The program's one place search: a free-text query at `ServiceEndpoints::places()` (a Nominatim
// search service, "TESSEL_PLACES_URL"), through `WebCall::send` in the caller's budget. A search that
// ran hands back its items in the service's order (an empty list: nothing found); one that could not
// run or be read hands back none. With no backend ("TESSEL_PLACES_URL" not a web address, such as
// "off") every search fails. Main thread.
namespace Places {
enum class Kinds { addressesAndPoints, pointsOnly };

// A square region to search in: centred on a point, `metres` from side to side.
struct Region
{
    double lat = 0;
    double lon = 0;
    double metres = 0;
};

inline constexpr int defaultLimit = 10;

void search(QNetworkAccessManager &manager, const QString &query, Kinds kinds,
            const std::optional<Region> &region, WebCall::Budget budget, const QObject *context,
            std::function<void(const std::optional<QList<PlaceItem>> &items)> done);
// The geocoder: the first item of an address search; none when nothing was found or the search failed.
void geocode(QNetworkAccessManager &manager, const QString &query, WebCall::Budget budget,
             const QObject *context, std::function<void(const std::optional<PlaceItem> &place)> done);
// The items of one answer body; none when it is not a list of places.
[[nodiscard]] std::optional<QList<PlaceItem>> read(const QByteArray &body);
} // namespace Places

} // namespace tessel
