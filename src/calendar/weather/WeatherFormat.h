#pragma once

#include "calendar/weather/WeatherForecast.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace tessel::calendar {

// The words every weather surface shows: temperatures in the person's unit, the sky in one word, and
// the spoken line of a day. Reads "weather.unit" and the default locale at each call, so a change
// shows at the next paint. Main thread.
namespace WeatherFormat {
// "f" (Fahrenheit), "c" (Celsius), or nothing: the locale decides.
inline constexpr const char *unitKey = "weather.unit";

// A temperature in °C as its text: rounded half away from zero with a degree sign under "f" and "c"
// ("70°", "-1°"), the locale's own weather form otherwise ("72°"). A value that is not finite, or too
// large to round, reads "–".
[[nodiscard]] QString temp(double celsius);
// "72°/55°": the high, "/", the low.
[[nodiscard]] QString pair(const WeatherDay &day);
// The sky in one lower-case word: "storms", "snow", "rain", "fog", "windy", "partly cloudy",
// "cloudy", "clear", else "weather".
[[nodiscard]] QString sky(const QString &symbol);
// "partly cloudy, high 72°, low 55°".
[[nodiscard]] QString spoken(const WeatherDay &day);
// Whether a grid's day header shows weather for `day`: today and later days, not past ones.
[[nodiscard]] bool showsInHeader(const QDateTime &day, const QDateTime &now,
                                 const QTimeZone &zone = QTimeZone::systemTimeZone());
} // namespace WeatherFormat

} // namespace tessel::calendar
