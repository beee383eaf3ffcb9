/*
 * Decides whether a stored forecast can be reused, finds a day in it, and converts it to and from
 * its JSON cache form. Encoding checks the numbers before writing them, and decoding reads through
 * a reader that remembers any failure. Each day and hour gets its own reader, whose result is
 * folded into the top one, so a single check at the end accepts or refuses the whole forecast. The
 * key strings in `encode` and `decode` must stay in step.
 */
#include "calendar/weather/WeatherForecast.h"

#include "calendar/model/ReferenceDate.h"
#include "platform/GeoDistance.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace tessel::calendar {

namespace {
// The strict reader of the cache form: the first wrong or missing value spoils the whole read.
class WeatherCacheReader
{
public:
    explicit WeatherCacheReader(const QJsonObject &object) : m_object(object) {}

    // A wrong value still yields 0 so that reading can go on; the caller must look at `ok` before
    // using anything it read.
    double number(const char *key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (!value.isDouble()) m_ok = false;
        return value.toDouble();
    }
    QString text(const char *key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (!value.isString()) m_ok = false;
        return value.toString();
    }
    std::optional<double> optionalNumber(const char *key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        // Absence is no error here, but a present value of another type is, so a sunrise given as
        // text spoils the read.
        if (value.isUndefined() || value.isNull()) return std::nullopt;
        if (!value.isDouble()) m_ok = false;
        return value.toDouble();
    }
    std::optional<QString> optionalText(const char *key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull()) return std::nullopt;
        if (!value.isString()) m_ok = false;
        return value.toString();
    }
    // The objects of an array member; wrong when it is missing or holds anything but objects.
    QList<QJsonObject> objects(const char *key)
    {
        // An empty array is valid and gives an empty list, while one bad element discards those
        // already gathered.
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (!value.isArray()) {
            m_ok = false;
            return {};
        }
        QList<QJsonObject> list;
        for (const QJsonValue &element : value.toArray()) {
            if (!element.isObject()) {
                m_ok = false;
                return {};
            }
            list.append(element.toObject());
        }
        return list;
    }
    [[nodiscard]] bool ok() const { return m_ok; }
    // The flag can only go from true to false, so a later good entry cannot hide an earlier bad
    // one.
    void require(bool ok) { m_ok = m_ok && ok; }

private:
    QJsonObject m_object;
    bool m_ok = true;
};

bool weatherFinite(std::initializer_list<double> values)
{
    for (double value : values)
        if (!std::isfinite(value)) return false;
    return true;
}
} // namespace

bool WeatherForecast::fresh(const QDateTime &now, const std::optional<GeoLocation> &at) const
{
    const double age = ReferenceDate::t(now) - fetched;
    // Ages from -1800 up to but not including 1800 pass: 1799 is fresh, 1800 is not. The negated
    // comparison also refuses an age that is NaN, which a plain `age >= freshSeconds` would let
    // through.
    if (!(age < freshSeconds) || age < -freshSeconds) return false;
    // Without a place, age alone decides.
    if (!at) return true;
    return GeoDistance::metres(at->lat, at->lon, lat, lon) < samePlaceMetres;
}

std::optional<WeatherDay> WeatherForecast::day(const QDateTime &date, const QTimeZone &zone) const
{
    const QDate wanted = date.toTimeZone(zone).date();
    if (!wanted.isValid()) return std::nullopt;
    for (const WeatherDay &entry : days) {
        const QDateTime start = ReferenceDate::date(entry.day);
        // Dates are compared, not seconds, so any time on the wanted day finds it, and days of 23
        // or 25 hours need no special care.
        if (start.isValid() && start.toTimeZone(zone).date() == wanted) return entry;
    }
    return std::nullopt;
}

std::optional<QByteArray> WeatherForecast::encode() const
{
    // Qt writes NaN and infinity as null, which `decode` would refuse for a required number and
    // take as absent for an optional one.
    if (!weatherFinite({fetched, lat, lon, temp})) return std::nullopt;
    QJsonArray dayArray;
    for (const WeatherDay &d : days) {
        // The 0 only stands in for an absent time in this check, so a day without a sunrise
        // passes; the key itself is left out below.
        if (!weatherFinite({d.day, d.high, d.low, d.rain, d.sunrise.value_or(0), d.sunset.value_or(0)}))
            return std::nullopt;
        QJsonObject o{
            {"day", d.day}, {"high", d.high}, {"low", d.low}, {"symbol", d.symbol}, {"rain", d.rain}};
        if (d.sunrise) o.insert(QStringLiteral("sunrise"), *d.sunrise);
        if (d.sunset) o.insert(QStringLiteral("sunset"), *d.sunset);
        dayArray.append(o);
    }
    QJsonArray hourArray;
    for (const WeatherHour &h : hours) {
        if (!weatherFinite({h.t, h.temp, h.rain})) return std::nullopt;
        hourArray.append(QJsonObject{{"t", h.t}, {"temp", h.temp}, {"symbol", h.symbol}, {"rain", h.rain}});
    }
    QJsonObject object{{"fetched", fetched}, {"lat", lat},        {"lon", lon},
                       {"temp", temp},       {"symbol", symbol},  {"condition", condition},
                       {"days", dayArray},   {"hours", hourArray}};
    if (minuteLine) object.insert(QStringLiteral("minuteLine"), *minuteLine);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<WeatherForecast> WeatherForecast::decode(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Text that does not parse and a top level that is not an object, such as an array, both end
    // here.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    WeatherCacheReader top(document.object());
    WeatherForecast forecast;
    forecast.fetched = top.number("fetched");
    forecast.lat = top.number("lat");
    forecast.lon = top.number("lon");
    forecast.temp = top.number("temp");
    forecast.symbol = top.text("symbol");
    forecast.condition = top.text("condition");
    forecast.minuteLine = top.optionalText("minuteLine");
    for (const QJsonObject &object : top.objects("days")) {
        WeatherCacheReader r(object);
        WeatherDay d;
        d.day = r.number("day");
        d.high = r.number("high");
        d.low = r.number("low");
        d.symbol = r.text("symbol");
        d.rain = r.number("rain");
        d.sunrise = r.optionalNumber("sunrise");
        d.sunset = r.optionalNumber("sunset");
        // Without this step a fault inside one day would stay in its own reader and the day would
        // be kept with default values.
        top.require(r.ok());
        forecast.days.append(d);
    }
    for (const QJsonObject &object : top.objects("hours")) {
        WeatherCacheReader r(object);
        WeatherHour h;
        h.t = r.number("t");
        h.temp = r.number("temp");
        h.symbol = r.text("symbol");
        h.rain = r.number("rain");
        top.require(r.ok());
        forecast.hours.append(h);
    }
    // The forecast may be partly filled with defaults at this point, so it is handed out only when
    // no reader failed.
    if (!top.ok()) return std::nullopt;
    return forecast;
}

} // namespace tessel::calendar
