#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace tessel {

// A temperature written the way a locale writes the weather, through ICU's number formatter: the
// locale's preferred unit for weather (Fahrenheit in the United States, Celsius in most places), the
// value converted to it, the narrow unit form and no fraction ("72°", "22°C"). Pure, any thread.
namespace LocaleTemperature {
// Nothing when ICU cannot format the value (a value that is not finite, say).
[[nodiscard]] std::optional<QString> weather(double celsius, const QLocale &locale = QLocale());
} // namespace LocaleTemperature

} // namespace tessel
