#pragma once

#include "calendar/weather/WeatherForecast.h"

#include <QString>

namespace tessel::calendar {

// Temperatures as people read them: rounded, with a degree sign, in the unit stored under
// "weather.unit" ("f", "c", or absent for the locale's unit). A least stand-in until the weather
// texts are built.
namespace WeatherFormat {
inline constexpr const char *unitKey = "weather.unit";
[[nodiscard]] QString temp(double celsius);
// The day's high, "/", and its low.
[[nodiscard]] QString pair(const WeatherDay &day);
// One lower-case sky word for a symbol name ("storms", "snow", "rain", "fog", "windy", "partly cloudy",
// "cloudy", "clear", else "weather").
[[nodiscard]] QString sky(const QString &symbol);
// The day for assistive technology: "cloudy, high 20°, low 12°".
[[nodiscard]] QString spoken(const WeatherDay &day);
} // namespace WeatherFormat

} // namespace tessel::calendar
