/*
 * Looks a weather code up in one constant table: the first row whose range holds the code gives
 * the words, and the day flag picks which of the row's two symbols goes with them.
 */
#include "platform/WmoCode.h"

namespace tessel::WmoCode {

namespace {
struct WmoRow
{
    // Both ends belong to the range, so a single code is written twice, as in {61, 61}. No two
    // ranges overlap, so the order of the rows does not affect the result.
    int from;
    int to;
    const char *daySymbol;
    const char *nightSymbol;
    const char *condition;
};

// WMO 4677 as open forecast services use it, grouped by what a person sees.
constexpr WmoRow wmoRows[] = {
    {0, 0, "sun.max.fill", "moon.stars.fill", "Clear"},
    {1, 1, "cloud.sun.fill", "cloud.moon.fill", "Mostly Clear"},
    {2, 2, "cloud.sun.fill", "cloud.moon.fill", "Partly Cloudy"},
    {3, 3, "cloud.fill", "cloud.fill", "Cloudy"},
    {45, 48, "cloud.fog.fill", "cloud.fog.fill", "Foggy"},
    {51, 55, "cloud.drizzle.fill", "cloud.drizzle.fill", "Drizzle"},
    {56, 57, "cloud.sleet.fill", "cloud.sleet.fill", "Freezing Drizzle"},
    {61, 61, "cloud.rain.fill", "cloud.rain.fill", "Light Rain"},
    {63, 63, "cloud.rain.fill", "cloud.rain.fill", "Rain"},
    {65, 65, "cloud.heavyrain.fill", "cloud.heavyrain.fill", "Heavy Rain"},
    {66, 67, "cloud.sleet.fill", "cloud.sleet.fill", "Freezing Rain"},
    {71, 71, "cloud.snow.fill", "cloud.snow.fill", "Light Snow"},
    {73, 73, "cloud.snow.fill", "cloud.snow.fill", "Snow"},
    {75, 75, "cloud.snow.fill", "cloud.snow.fill", "Heavy Snow"},
    {77, 77, "cloud.snow.fill", "cloud.snow.fill", "Flurries"},
    {80, 81, "cloud.sun.rain.fill", "cloud.moon.rain.fill", "Showers"},
    {82, 82, "cloud.sun.rain.fill", "cloud.moon.rain.fill", "Heavy Showers"},
    {85, 86, "cloud.snow.fill", "cloud.snow.fill", "Snow Showers"},
    {95, 95, "cloud.bolt.rain.fill", "cloud.bolt.rain.fill", "Thunderstorms"},
    {96, 99, "cloud.bolt.rain.fill", "cloud.bolt.rain.fill", "Thunderstorms with Hail"},
};
} // namespace

Sky sky(int code, bool day)
{
    // For code 81 at night the search stops at the row 80 to 81 and gives "cloud.moon.rain.fill"
    // with "Showers".
    for (const WmoRow &row : wmoRows)
        if (code >= row.from && code <= row.to)
            return {QString::fromLatin1(day ? row.daySymbol : row.nightSymbol),
                    QString::fromLatin1(row.condition)};
    // Negative codes and the gaps between rows, such as 4 to 44 or 62, end here, by day and night
    // alike.
    return {QStringLiteral("cloud"), QStringLiteral("Unknown")};
}

} // namespace tessel::WmoCode
