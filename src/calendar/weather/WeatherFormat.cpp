/*
 * Turns forecast values into the short texts that are shown or spoken. `temp` picks the unit and
 * handles values that cannot be shown, and `pair` and `spoken` are built on it, so they follow the
 * same setting. The sky word comes from searching the symbol name for fragments in a fixed order.
 */
#include "calendar/weather/WeatherFormat.h"

#include "platform/Defaults.h"
#include "platform/LocaleTemperature.h"

#include <cmath>

namespace tessel::calendar::WeatherFormat {

namespace {
const QString weatherNoValue = QStringLiteral("\u2013");

QString weatherWhole(double value)
{
    const double rounded = std::round(value); // halves away from zero
    // The bound keeps the cast to qint64 within range; NaN and infinity get the dash too.
    if (!std::isfinite(rounded) || std::fabs(rounded) > 9.0e15) return weatherNoValue;
    const qint64 whole = qint64(rounded);
    return QString::number(whole) + QChar(0x00B0); // qint64 has no negative zero
}
} // namespace

QString temp(double celsius)
{
    const QString unit = Defaults::standard().stringOr(QLatin1String(unitKey), QString());
    // Conversion comes before rounding: 21.4 °C is 70.52 and reads "71°", while rounding to 21
    // first would give 69.8 and "70°".
    if (unit == QLatin1String("f")) return weatherWhole(celsius * 9.0 / 5.0 + 32.0);
    if (unit == QLatin1String("c")) return weatherWhole(celsius);
    return LocaleTemperature::weather(celsius).value_or(weatherNoValue);
}

QString pair(const WeatherDay &day)
{
    return temp(day.high) + QLatin1Char('/') + temp(day.low);
}

QString sky(const QString &symbol)
{
    // The first fragment found wins, so the order matters: "cloud.sun.rain.fill" is rain because
    // "rain" stands before "cloud.sun", and "cloud.sun.fill" would read "cloudy" if "cloud" came
    // earlier.
    static const QList<QPair<QLatin1String, QLatin1String>> table{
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
    for (const auto &[fragment, word] : table)
        if (name.contains(fragment)) return word;
    return QStringLiteral("weather");
}

QString spoken(const WeatherDay &day)
{
    return sky(day.symbol) + QStringLiteral(", high ") + temp(day.high) + QStringLiteral(", low ") +
           temp(day.low);
}

bool showsInHeader(const QDateTime &day, const QDateTime &now, const QTimeZone &zone)
{
    // Only dates count: a day that began at 00:00 still shows at 18:00 the same day.
    return day.toTimeZone(zone).date() >= now.toTimeZone(zone).date();
}

} // namespace tessel::calendar::WeatherFormat
