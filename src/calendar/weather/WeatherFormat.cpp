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

QString pair(const WeatherDay &day)
{
    return temp(day.high) + QLatin1Char('/') + temp(day.low);
}

QString sky(const QString &symbol)
{
    static const QList<std::pair<QLatin1String, QLatin1String>> words{
        {QLatin1String("bolt"), QLatin1String("storms")},
        {QLatin1String("snow"), QLatin1String("snow")},
        {QLatin1String("sleet"), QLatin1String("snow")},
        {QLatin1String("rain"), QLatin1String("rain")},
        {QLatin1String("drizzle"), QLatin1String("rain")},
        {QLatin1String("fog"), QLatin1String("fog")},
        {QLatin1String("haze"), QLatin1String("fog")},
        {QLatin1String("smoke"), QLatin1String("fog")},
        {QLatin1String("wind"), QLatin1String("windy")},
        {QLatin1String("cloud.sun"), QLatin1String("partly cloudy")},
        {QLatin1String("cloud.moon"), QLatin1String("partly cloudy")},
        {QLatin1String("cloud"), QLatin1String("cloudy")},
        {QLatin1String("sun"), QLatin1String("clear")},
        {QLatin1String("moon"), QLatin1String("clear")},
    };
    const QString name = symbol.toLower();
    for (const auto &[fragment, word] : words) {
        if (name.contains(fragment)) return word;
    }
    return QStringLiteral("weather");
}

QString spoken(const WeatherDay &day)
{
    return sky(day.symbol) + QStringLiteral(", high ") + temp(day.high) + QStringLiteral(", low ") +
           temp(day.low);
}

} // namespace tessel::calendar::WeatherFormat
