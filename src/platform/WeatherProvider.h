#pragma once

#include <QString>

namespace tessel {

// The weather service the forecast comes from. A least stand-in until the weather provider is built:
// only the name people read where the forecast's source is credited. One shared instance, made on
// first use; main thread.
class WeatherProvider
{
public:
    virtual ~WeatherProvider() = default;
    static WeatherProvider &shared();
    // "Open-Meteo".
    [[nodiscard]] virtual QString name() const;
};

} // namespace tessel
