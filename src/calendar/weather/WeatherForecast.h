#pragma once

#include "platform/PositionSource.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace tessel::calendar {

// Times below are seconds since 2001-01-01 UTC (`ReferenceDate`), temperatures degrees Celsius,
// chances of precipitation fractions from 0 to 1, symbol names the weather symbols' own names
// ("cloud.sun.fill"). Plain values compared field by field.

// One hour of the hourly forecast.
struct WeatherHour
{
    double t = 0; // start of the hour
    double temp = 0;
    QString symbol;
    double rain = 0;
    bool operator==(const WeatherHour &) const = default;
};

// One day of the daily forecast.
struct WeatherDay
{
    double day = 0; // start of the day in the person's time zone
    double high = 0;
    double low = 0;
    QString symbol;
    double rain = 0;
    std::optional<double> sunrise;
    std::optional<double> sunset;
    bool operator==(const WeatherDay &) const = default;
};

// The whole forecast for one place, as the weather store keeps it and caches it (as JSON, under
// "weather.cache"). Plain value; any thread.
struct WeatherForecast
{
    static constexpr double freshSeconds = 1800;
    static constexpr double samePlaceMetres = 10000;

    double fetched = 0;
    double lat = 0;
    double lon = 0;
    double temp = 0;
    QString symbol;
    QString condition; // the service's words for the current sky, shown as they come
    std::optional<QString> minuteLine;
    QList<WeatherDay> days;   // in the service's order
    QList<WeatherHour> hours; // at most 25, from an hour before `fetched`
    bool operator==(const WeatherForecast &) const = default;

    // Whether it may stand in for a new request: fetched less than 1800 s before `now` (a fetch time
    // more than 1800 s ahead of `now` is a clock gone wrong and does not count) and, given a place,
    // less than 10,000 m from it.
    [[nodiscard]] bool fresh(const QDateTime &now, const std::optional<GeoLocation> &at) const;
    // The first day that falls on `date`'s calendar day in `zone`.
    [[nodiscard]] std::optional<WeatherDay> day(const QDateTime &date,
                                                const QTimeZone &zone = QTimeZone::systemTimeZone()) const;

    // The cache form: one compact JSON object whose keys are the field names; absent optionals are left
    // out. Nothing when a number is not finite (JSON cannot carry it).
    [[nodiscard]] std::optional<QByteArray> encode() const;
    // Reads the cache form. A missing required key or a value of the wrong JSON type anywhere gives
    // nothing; a missing or null optional is absent; unknown keys are ignored.
    [[nodiscard]] static std::optional<WeatherForecast> decode(const QByteArray &json);
};

} // namespace tessel::calendar
