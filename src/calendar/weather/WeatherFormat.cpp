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

bool showsInHeader(const QDate &date, const QDateTime &now)
{
    return date >= now.toLocalTime().date();
}

QString pair(const WeatherDay &day)
{
    return temp(day.high) + QLatin1Char('/') + temp(day.low);
}

QString sky(const QString &symbol)
{
    struct Word
    {
        const char *part;
        const char *word;
    };
    static const Word words[] = {
        {"snow", "Snow"},    {"rain", "Rain"},     {"drizzle", "Drizzle"},         {"bolt", "Storms"},
        {"fog", "Fog"},      {"sun.max", "Sunny"}, {"cloud.sun", "Partly cloudy"}, {"moon", "Clear"},
        {"cloud", "Cloudy"}, {"wind", "Windy"}};
    for (const Word &w : words)
        if (symbol.contains(QLatin1String(w.part))) return QString::fromLatin1(w.word);
    return QStringLiteral("Weather");
}

QString spoken(const WeatherDay &day)
{
    return sky(day.symbol) + QStringLiteral(", high ") + temp(day.high) + QStringLiteral(", low ") +
           temp(day.low);
}

} // namespace tessel::calendar::WeatherFormat
