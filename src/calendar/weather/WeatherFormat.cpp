#include "calendar/weather/WeatherFormat.h"

#include "platform/Defaults.h"

#include <QLocale>

#include <cmath>

namespace tessel::calendar::WeatherFormat {

QString temp(double celsius)
{
    const QString unit = Defaults::standard().stringOr(QLatin1String(unitKey), QString());
    const bool fahrenheit =
        unit == QLatin1String("f") ||
        (unit != QLatin1String("c") && QLocale().measurementSystem() == QLocale::ImperialUSSystem);
    const double value = fahrenheit ? celsius * 9.0 / 5.0 + 32.0 : celsius;
    const long long rounded = std::llround(value);
    return QString::number(rounded == 0 ? 0 : rounded) + QChar(0x00B0);
}

} // namespace tessel::calendar::WeatherFormat
