/*
 * Turns a free-text query into a GET to the search service and its JSON answer into place items.
 * The search builds the address, sends it and hands the body of a good answer to the reader;
 * geocoding is the same search, cut down to its first item. Nothing is kept between calls. Failure
 * travels as an empty optional all the way, so it stays distinct from a search that found nothing.
 */
#include "platform/Places.h"

#include "platform/ServiceEndpoints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace tessel::Places {

namespace {
constexpr double placesMetresPerDegree = 111320.0;

// The order of the keys is their priority: with "city" absent and "town" present, the town is
// taken. A key that is missing, or whose value is not a string, reads as empty and the next one is
// tried.
QString placesFirst(const QJsonObject &address, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QString value = address.value(QLatin1String(key)).toString();
        if (!value.isEmpty()) return value;
    }
    return {};
}

std::optional<double> placesDegrees(const QJsonValue &value)
{
    bool ok = false;
    const double degrees = value.isString() ? value.toString().toDouble(&ok) : value.toDouble();
    if (value.isDouble()) ok = true;
    if (!ok || !std::isfinite(degrees)) return std::nullopt;
    return degrees;
}
} // namespace

std::optional<QList<PlaceItem>> read(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
    QList<PlaceItem> items;
    for (const QJsonValue &entry : document.array()) {
        if (!entry.isObject()) return std::nullopt;
        const QJsonObject object = entry.toObject();
        const std::optional<double> lat = placesDegrees(object.value(QLatin1String("lat")));
        const std::optional<double> lon = placesDegrees(object.value(QLatin1String("lon")));
        // One entry without usable coordinates rejects the whole answer; no partial list is handed
        // back.
        if (!lat || !lon) return std::nullopt;
        // A missing address becomes an empty object, so the item is kept with its address parts
        // empty.
        const QJsonObject address = object.value(QLatin1String("address")).toObject();
        PlaceItem item;
        item.name = object.value(QLatin1String("name")).toString();
        item.number = placesFirst(address, {"house_number"});
        item.street = placesFirst(address, {"road", "pedestrian", "footway"});
        item.locality = placesFirst(address, {"city", "town", "village", "hamlet", "suburb"});
        item.area = placesFirst(address, {"state", "county", "region"});
        item.postalCode = placesFirst(address, {"postcode"});
        item.lat = *lat;
        item.lon = *lon;
        items.append(item);
    }
    return items;
}

void search(QNetworkAccessManager &manager, const QString &query, Kinds kinds,
            const std::optional<Region> &region, WebCall::Budget budget, const QObject *context,
            std::function<void(const std::optional<QList<PlaceItem>> &items)> done)
{
    // "TESSEL_PLACES_URL" set to anything but a web address ("off") means there is no backend.
    const QString base = ServiceEndpoints::places();
    const QString scheme = QUrl(base).scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        // Answered on the spot: here the callback runs before this function returns.
        done(std::nullopt);
        return;
    }
    QUrl url(base + QStringLiteral("/search"));
    QUrlQuery fields;
    fields.addQueryItem(QStringLiteral("q"), query);
    fields.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
    fields.addQueryItem(QStringLiteral("addressdetails"), QStringLiteral("1"));
    fields.addQueryItem(QStringLiteral("limit"), QString::number(defaultLimit));
    fields.addQueryItem(QStringLiteral("layer"),
                        kinds == Kinds::pointsOnly ? QStringLiteral("poi") : QStringLiteral("address,poi"));
    if (region) {
        // Half the side, from metres to degrees. A region of 2000 m gives 1000 / 111320 = 0.008983
        // degrees north and south of the centre.
        const double halfLat = region->metres / 2 / placesMetresPerDegree;
        // Degrees of longitude shrink with the cosine of the latitude, so the box must span more
        // of them away from the equator: at 60 degrees the cosine is 0.5 and the 0.008983 doubles
        // to 0.017966. The floor of 0.01, reached at about 89.4 degrees, keeps the division finite
        // at the poles.
        const double cosLat = std::max(0.01, std::cos(region->lat * M_PI / 180));
        const double halfLon = region->metres / 2 / (placesMetresPerDegree * cosLat);
        // Two opposite corners, west and north, then east and south. For 2000 m around latitude
        // 60, longitude 10 this is "9.982034,60.008983,10.017966,59.991017". Fixed notation keeps
        // small values out of exponent form.
        fields.addQueryItem(QStringLiteral("viewbox"), QStringLiteral("%1,%2,%3,%4")
                                                           .arg(region->lon - halfLon, 0, 'f', 6)
                                                           .arg(region->lat + halfLat, 0, 'f', 6)
                                                           .arg(region->lon + halfLon, 0, 'f', 6)
                                                           .arg(region->lat - halfLat, 0, 'f', 6));
        // Without this Nominatim only prefers results inside the box; with it, those outside are
        // left out.
        fields.addQueryItem(QStringLiteral("bounded"), QStringLiteral("1"));
    }
    url.setQuery(fields);
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("TesselCalendar"));
    WebCall::send(manager, request, "GET", QByteArray(), budget, context,
                  [done = std::move(done)](const WebAnswer &answer) {
                      // Any status but 200 counts as failure, and its body is not parsed.
                      if (answer.status != 200) {
                          done(std::nullopt);
                          return;
                      }
                      done(read(answer.body));
                  });
}

void geocode(QNetworkAccessManager &manager, const QString &query, WebCall::Budget budget,
             const QObject *context, std::function<void(const std::optional<PlaceItem> &place)> done)
{
    // Searches without a region and with the usual limit, so the service's own ranking decides
    // which place wins.
    search(manager, query, Kinds::addressesAndPoints, std::nullopt, budget, context,
           [done = std::move(done)](const std::optional<QList<PlaceItem>> &items) {
               if (!items || items->isEmpty()) {
                   done(std::nullopt);
                   return;
               }
               done(items->first());
           });
}

} // namespace tessel::Places
