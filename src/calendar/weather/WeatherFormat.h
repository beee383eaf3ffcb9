#pragma once

#include "calendar/weather/WeatherForecast.h"

#include <QDateTime>
#include <QString>

namespace tessel::calendar {

// Temperatures as people read them: rounded, with a degree sign, in the unit stored under
// "weather.unit" ("f", "c", or absent for the locale's unit). A least stand-in until the weather
// texts are built; `pair`, `spoken` and
// `showsInHeader` serve the grids' day headers.
namespace WeatherFormat {
inline constexpr const char *unitKey = "weather.unit";
[[nodiscard]] QString temp(double celsius);
// Whether a day header shows weather for `date`: its day starts no earlier than today's.
[[nodiscard]] bool showsInHeader(const QDate &date, const QDateTime &now);
// The high and the low, "21°/12°".
[[nodiscard]] QString pair(const WeatherDay &day);
// "Sunny, high 21°, low 12°".
[[nodiscard]] QString spoken(const WeatherDay &day);
// The sky word of a weather symbol ("Sunny", "Cloudy", "Rain"); "Weather" for a symbol it does not know.
[[nodiscard]] QString sky(const QString &symbol);
} // namespace WeatherFormat

} // namespace tessel::calendar
