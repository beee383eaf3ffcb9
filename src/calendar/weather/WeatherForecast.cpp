#include "calendar/weather/WeatherForecast.h"

namespace tessel::calendar {

std::optional<WeatherDay> WeatherForecast::day(const QDate &date) const
{
    for (const WeatherDay &entry : days)
        if (entry.date == date) return entry;
    return std::nullopt;
}

} // namespace tessel::calendar
