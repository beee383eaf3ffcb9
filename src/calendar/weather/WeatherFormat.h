#pragma once

#include <QString>

namespace tessel::calendar {

// Temperatures as people read them: rounded, with a degree sign, in the unit stored under
// "weather.unit" ("f", "c", or absent for the locale's unit). A least stand-in until the weather
// texts are built.
namespace WeatherFormat {
inline constexpr const char *unitKey = "weather.unit";
[[nodiscard]] QString temp(double celsius);
} // namespace WeatherFormat

} // namespace tessel::calendar
