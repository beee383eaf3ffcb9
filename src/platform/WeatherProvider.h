#pragma once

#include "platform/WebCall.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QObject;

namespace tessel {

// A weather service as the weather store asks it: the current weather with hourly and daily
// forecasts for a place, a one-line summary of precipitation in the next hour, and the service's
// attribution marks. Answers come back on the calling thread's loop, each `done` exactly once unless
// `context` went first. One implementation talks to a real service; tests use fakes.
class WeatherProvider
{
public:
    struct Current
    {
        double temp = 0; // °C
        QString symbol;
        QString condition;
        bool operator==(const Current &) const = default;
    };
    struct Hour
    {
        QDateTime at;
        double temp = 0;
        QString symbol;
        double rain = 0; // chance, 0 to 1
        bool operator==(const Hour &) const = default;
    };
    struct Day
    {
        QDate date; // the day in the place's own time zone
        double high = 0;
        double low = 0;
        QString symbol;
        double rain = 0;
        std::optional<QDateTime> sunrise;
        std::optional<QDateTime> sunset;
        bool operator==(const Day &) const = default;
    };
    struct Forecast
    {
        Current current;
        QList<Hour> hours; // in the service's order
        QList<Day> days;
        bool operator==(const Forecast &) const = default;
    };
    // The service's combined mark for light and for dark backgrounds, and its legal page.
    struct Attribution
    {
        QUrl light;
        QUrl dark;
        QUrl legal;
        bool operator==(const Attribution &) const = default;
    };

    virtual ~WeatherProvider() = default;

    // The service's name as people read it.
    [[nodiscard]] virtual QString name() const = 0;
    // The service's public page on its terms and data sources.
    [[nodiscard]] virtual QUrl legalPage() const = 0;
    // Nothing when the request fails or its answer cannot be read.
    virtual void forecast(double lat, double lon, WebCall::Budget budget, const QObject *context,
                          std::function<void(std::optional<Forecast>)> done) = 0;
    // Nothing when the service has no minute forecast for the place, or the request fails.
    virtual void minuteSummary(double lat, double lon, const QObject *context,
                               std::function<void(std::optional<QString>)> done) = 0;
    // Nothing when the service has no marks, or the request fails.
    virtual void attribution(const QObject *context,
                             std::function<void(std::optional<Attribution>)> done) = 0;
};

} // namespace tessel
