#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace tessel::calendar {

// One day of a forecast, in degrees Celsius.
struct WeatherDay
{
    QDate date;
    double high = 0;
    double low = 0;
    QString symbol;
    double rain = 0; // the chance of rain, 0 to 1
    bool operator==(const WeatherDay &) const = default;
};

// A forecast as the weather store holds it: when it was fetched (seconds since 2001-01-01 UTC), the
// current temperature (Celsius), sky symbol and condition words, and the days ahead. Plain value.
// A least stand-in until the weather model is built.
struct WeatherForecast
{
    double fetched = 0;
    double temp = 0;
    QString symbol;
    QString condition;
    QList<WeatherDay> days;
    bool operator==(const WeatherForecast &) const = default;

    // The first day on `date`, or none.
    [[nodiscard]] std::optional<WeatherDay> day(const QDate &date) const;
};

} // namespace tessel::calendar
