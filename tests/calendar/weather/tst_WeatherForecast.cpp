/*
 * Checks how a forecast is written to and read from its cache, when it counts as fresh, and how
 * its numbers and symbols become text and colours. Functions ending in `_data` fill tables, and Qt
 * Test runs the partner function once per row. `forecastFull` is the shared sample, and
 * `forecastWith` and `forecastWithout` change one place in its JSON, so a failing row points at a
 * single key. Results depend on the zone, the locale and the stored unit: the zone is set once,
 * the locale before each row, and the unit by the tests that read it.
 */
#include "calendar/look/Theme.h"
#include "calendar/model/ReferenceDate.h"
#include "calendar/weather/WeatherForecast.h"
#include "calendar/weather/WeatherFormat.h"
#include "calendar/weather/WeatherStyle.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/GeoDistance.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <ctime>
#include <limits>

using namespace tessel;
using namespace tessel::calendar;

namespace {
const QTimeZone forecastBerlin("Europe/Berlin");

// A time in March 2026 on Berlin's clock. Early March is still winter time, UTC+1, so
// `forecastAt(5, 15)` is 14:00 UTC. The zone is named outright, so the value doesn't hang on the
// machine's own.
double forecastAt(int day, int hour, int minute = 0)
{
    return ReferenceDate::t(QDateTime(QDate(2026, 3, day), QTime(hour, minute), forecastBerlin));
}

// The sample holds both cases of the optional fields: the first day has a sunrise and a sunset,
// the second has neither. Several tests count on this and on the order of the days.
WeatherForecast forecastFull()
{
    WeatherForecast f;
    f.fetched = forecastAt(5, 15);
    f.lat = 52.52;
    f.lon = 13.4;
    f.temp = 21.4;
    f.symbol = QStringLiteral("cloud.sun.fill");
    f.condition = QStringLiteral("Partly Cloudy");
    f.minuteLine = QStringLiteral("Rain starting in 12 min");
    // The values run day, high, low, symbol, rain, sunrise, sunset. The days are stamped with
    // Berlin's midnight, which `dayTakesTheFirst` makes use of.
    f.days = {{forecastAt(5, 0), 24.2, 14.6, QStringLiteral("sun.max.fill"), 0.4, forecastAt(5, 6, 50),
               forecastAt(5, 18, 2)},
              {forecastAt(6, 0), 20, 10, QStringLiteral("cloud.fill"), 0, std::nullopt, std::nullopt}};
    f.hours = {{forecastAt(5, 15), 21, QStringLiteral("cloud.fill"), 0.2},
               {forecastAt(5, 16), 20.5, QStringLiteral("cloud.rain.fill"), 0.6}};
    return f;
}

// Takes one key out of the JSON. A plain path such as `temp` names a top-level key; `days/high`
// names a key in the first entry of that list, and later entries stay whole.
QByteArray forecastWithout(const QByteArray &json, const QString &path)
{
    QJsonObject object = QJsonDocument::fromJson(json).object();
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() == 1) {
        object.remove(parts[0]);
    } else {
        // Qt's JSON values are copies, so the changed entry has to be put back into the list and
        // the list back into the object. Leave out either step and the result equals the input.
        QJsonArray list = object.value(parts[0]).toArray();
        QJsonObject first = list.at(0).toObject();
        first.remove(parts[1]);
        list.replace(0, first);
        object.insert(parts[0], list);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Uses the same paths as `forecastWithout`. Inserting replaces a key that is there and adds one
// that isn't, which is how the row with an unknown key is made.
QByteArray forecastWith(const QByteArray &json, const QString &path, const QJsonValue &value)
{
    QJsonObject object = QJsonDocument::fromJson(json).object();
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() == 1) {
        object.insert(parts[0], value);
    } else {
        QJsonArray list = object.value(parts[0]).toArray();
        QJsonObject first = list.at(0).toObject();
        first.insert(parts[1], value);
        list.replace(0, first);
        object.insert(parts[0], list);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
} // namespace

class tst_WeatherForecast : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        // Makes the C library read the zone just put into the environment; setting the variable
        // alone may leave the old one in use.
        tzset();
    }
    // Runs before each data row. `localeUnit` changes the default locale, and this keeps the
    // change from reaching the next row or test.
    void init() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void temp_data();
    void temp();
    void localeUnit_data();
    void localeUnit();
    void sky_data();
    void sky();
    void spokenAndPair();
    void look_data();
    void look();
    void everySymbolIsBundled();
    void cacheRoundTrip();
    void cacheWritesOnlyPresentOptionals();
    void decodeFails_data();
    void decodeFails();
    void absentOptionalsDecode_data();
    void absentOptionalsDecode();
    void notFiniteDoesNotEncode();
    void dayTakesTheFirst();
    void fresh_data();
    void fresh();
    void showsInHeader_data();
    void showsInHeader();
    void distance_data();
    void distance();
};

void tst_WeatherForecast::temp_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("celsius");
    QTest::addColumn<QString>("shown");
    // Rounding -0.4 gives minus zero, which would print as "-0°" if its sign were kept.
    QTest::addRow("c, -0.4 is no negative zero") << "c" << -0.4 << "0°";
    QTest::addRow("c, -0.5 away from zero") << "c" << -0.5 << "-1°";
    // Tells the rounding rules apart: half to even would give 22.
    QTest::addRow("c, 22.5 away from zero") << "c" << 22.5 << "23°";
    // 21 × 9 / 5 + 32 = 69.8, which rounds to 70.
    QTest::addRow("f, 21 is 69.8") << "f" << 21.0 << "70°";
    QTest::addRow("f, freezing") << "f" << 0.0 << "32°";
    QTest::addRow("f, -40 meets") << "f" << -40.0 << "-40°";
    // A value that can't be shown as a number becomes an en dash.
    QTest::addRow("c, not a number") << "c" << std::numeric_limits<double>::quiet_NaN() << "\u2013";
    // Finite, but far too large to convert to an integer, so testing for NaN alone would not catch
    // it.
    QTest::addRow("c, beyond any integer") << "c" << 1e300 << "\u2013";
    // The US locale's own weather form, in Fahrenheit: a capital letter is not a unit.
    QTest::addRow("F is not f: the US locale") << "F" << 21.5 << "71°";
    // Matching without regard to case would give 0° here. Instead the text falls to the locale,
    // and 0 °C reads 32°. In the row above, 21.5 °C is 70.7 °F, shown as 71°.
    QTest::addRow("C is not c: the US locale") << "C" << 0.0 << "32°";
}

void tst_WeatherForecast::temp()
{
    QFETCH(QString, unit);
    QFETCH(double, celsius);
    QFETCH(QString, shown);
    // The new home must be in place before the unit is written, and it lasts for this one row.
    test::TempHome home;
    Defaults::standard().setValue(QString::fromLatin1(WeatherFormat::unitKey), unit);
    QCOMPARE(WeatherFormat::temp(celsius), shown);
}

void tst_WeatherForecast::localeUnit_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("celsius");
    QTest::addColumn<QString>("shown");
    // ICU's narrow forms: the US drops the letter, Germany keeps it.
    QTest::addRow("US: Fahrenheit") << "en_US" << 22.0 << "72°";
    // -17.9 °C is -0.22 °F, which rounds to zero and must lose its minus sign on the locale's path
    // as well.
    QTest::addRow("US: no negative zero") << "en_US" << -17.9 << "0°";
    QTest::addRow("Germany: Celsius") << "de_DE" << 22.4 << "22 °C";
    QTest::addRow("Germany: below zero") << "de_DE" << -3.5 << "-4 °C";
}

void tst_WeatherForecast::localeUnit()
{
    QFETCH(QString, locale);
    QFETCH(double, celsius);
    QFETCH(QString, shown);
    // No unit is written into this new home, so the locale alone decides between Fahrenheit and
    // Celsius.
    test::TempHome home;
    QLocale::setDefault(QLocale(locale));
    QString text = WeatherFormat::temp(celsius);
    text.replace(QChar(0x2212), QLatin1Char('-')); // ICU may write a true minus sign
    QCOMPARE(text, shown);
}

// Most symbols here contain several telling words, so the rows fix the order in which they are
// tried. `cloud.sun.rain.fill` holds cloud, sun and rain, and rain has to win over the partly
// cloudy that cloud and sun would give.
void tst_WeatherForecast::sky_data()
{
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("word");
    QTest::addRow("rain before partly cloudy") << "cloud.sun.rain.fill"
                                               << "rain";
    QTest::addRow("bolt first") << "cloud.bolt.rain.fill"
                                << "storms";
    // Fog has to be tried before sun, or this would come out as clear.
    QTest::addRow("haze is fog") << "sun.haze.fill"
                                 << "fog";
    QTest::addRow("snow before wind") << "wind.snow"
                                      << "snow";
    // Hail has no word of its own; the symbol is matched by its cloud part.
    QTest::addRow("hail is cloudy") << "cloud.hail.fill"
                                    << "cloudy";
    QTest::addRow("moon and stars") << "moon.stars.fill"
                                    << "clear";
    // A symbol with no known part still gets a word, so callers have something to show.
    QTest::addRow("tornado") << "tornado"
                             << "weather";
    QTest::addRow("thermometer") << "thermometer"
                                 << "weather";
    // Matching ignores case, and a moon with a cloud reads the same as a sun with a cloud.
    QTest::addRow("upper case") << "Cloud.Moon.Fill"
                                << "partly cloudy";
    QTest::addRow("drizzle") << "cloud.drizzle.fill"
                             << "rain";
    QTest::addRow("sleet") << "cloud.sleet.fill"
                           << "snow";
    QTest::addRow("smoke") << "smoke.fill"
                           << "fog";
    QTest::addRow("wind") << "wind"
                          << "windy";
    QTest::addRow("sun") << "sun.max.fill"
                         << "clear";
}

void tst_WeatherForecast::sky()
{
    QFETCH(QString, symbol);
    QFETCH(QString, word);
    QCOMPARE(WeatherFormat::sky(symbol), word);
}

void tst_WeatherForecast::spokenAndPair()
{
    test::TempHome home;
    Defaults::standard().setValue(QString::fromLatin1(WeatherFormat::unitKey), QStringLiteral("c"));
    // The day's time is 0 because neither text mentions it.
    const WeatherDay day{0, 20, 12, QStringLiteral("cloud.fill"), 0, std::nullopt, std::nullopt};
    QCOMPARE(WeatherFormat::spoken(day), QStringLiteral("cloudy, high 20°, low 12°"));
    QCOMPARE(WeatherFormat::pair(day), QStringLiteral("20°/12°"));
    // The unit is changed within one test to show that it is read at each call, not kept from the
    // first.
    Defaults::standard().setValue(QString::fromLatin1(WeatherFormat::unitKey), QStringLiteral("f"));
    // 22.2 °C is 71.96 °F and 12.8 °C is 55.04 °F, so 72° and 55° come from converting first and
    // rounding after.
    const WeatherDay partly{0, 22.2, 12.8, QStringLiteral("cloud.sun.fill"), 0, std::nullopt, std::nullopt};
    QCOMPARE(WeatherFormat::spoken(partly), QStringLiteral("partly cloudy, high 72°, low 55°"));
}

// The bool says whether the symbol is drawn in palette rendering. As with the sky words, symbols
// with several parts fix the order: bolt and sun are tried before rain, and sun before haze.
void tst_WeatherForecast::look_data()
{
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<bool>("palette");
    QTest::addColumn<QString>("accent"); // yellow, blue, ink2, muted
    QTest::addRow("sun: own colours") << "sun.max.fill" << false << "yellow";
    QTest::addRow("wind: both layers muted") << "wind" << true << "muted";
    QTest::addRow("bolt before rain") << "cloud.bolt.rain.fill" << true << "yellow";
    QTest::addRow("sun before rain") << "cloud.sun.rain.fill" << true << "yellow";
    QTest::addRow("snowflake: own colours") << "snowflake" << false << "ink2";
    QTest::addRow("drizzle blue") << "cloud.drizzle.fill" << true << "blue";
    QTest::addRow("snow cloud") << "cloud.snow.fill" << true << "ink2";
    QTest::addRow("fog") << "cloud.fog.fill" << true << "muted";
    QTest::addRow("smoke") << "smoke.fill" << true << "muted";
    QTest::addRow("haze with sun") << "sun.haze.fill" << true << "yellow";
}

void tst_WeatherForecast::look()
{
    QFETCH(QString, symbol);
    QFETCH(bool, palette);
    QFETCH(QString, accent);
    // Turns the table's colour names into colours. Yellow and blue have two equal values, while
    // the other two follow the theme's own definitions.
    const QHash<QString, DynamicColor> accents{{"yellow", {0xFAB800, 0xFAB800}},
                                               {"blue", {0x2985ED, 0x2985ED}},
                                               {"ink2", Theme::ink2()},
                                               {"muted", Theme::muted()}};
    const WeatherStyle::Look style = WeatherStyle::look(symbol);
    QCOMPARE(style.rendering == WeatherStyle::Rendering::palette, palette);
    // `value` gives a default colour for a name that isn't in the hash, so a new name in the table
    // needs an entry above as well.
    QCOMPARE(style.accent, accents.value(accent));
}

void tst_WeatherForecast::everySymbolIsBundled()
{
    // Every symbol the forecast client names, and every glyph of the sheet and primer.
    const QStringList symbols{"sun.max.fill",
                              "moon.stars.fill",
                              "cloud.sun.fill",
                              "cloud.moon.fill",
                              "cloud.fill",
                              "cloud",
                              "cloud.fog.fill",
                              "cloud.drizzle.fill",
                              "cloud.rain.fill",
                              "cloud.heavyrain.fill",
                              "cloud.sleet.fill",
                              "cloud.snow.fill",
                              "cloud.sun.rain.fill",
                              "cloud.moon.rain.fill",
                              "cloud.bolt.rain.fill",
                              "arrow.up",
                              "arrow.down",
                              "drop",
                              "umbrella",
                              "sunrise",
                              "sunset",
                              "thermometer.medium",
                              "cloud.rain",
                              "location"};
    for (const QString &symbol : symbols) {
        QVERIFY2(WeatherStyle::exists(symbol), qPrintable(symbol));
        // Drawn in its weather look, something shows.
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        // The check below looks for a pixel that isn't fully transparent, so leftover memory in
        // the image could pass for a drawn symbol.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        WeatherStyle::draw(painter, symbol, QRectF(0, 0, 24, 24), 24, false);
        painter.end();
        bool drawn = false;
        // Both loops test `drawn`, so the search stops at the first pixel with any ink.
        for (int y = 0; y < 24 && !drawn; ++y)
            for (int x = 0; x < 24 && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, y)) > 0;
        QVERIFY2(drawn, qPrintable(symbol));
    }
}

void tst_WeatherForecast::cacheRoundTrip()
{
    const WeatherForecast forecast = forecastFull();
    const std::optional<QByteArray> json = forecast.encode();
    QVERIFY(json);
    // `decode` answers an optional, so the expected value is wrapped in one too. The whole
    // forecast is compared, optional fields included.
    QCOMPARE(WeatherForecast::decode(*json), std::optional(forecast));
    // Times stay plain seconds since 2001.
    QCOMPARE(QJsonDocument::fromJson(*json).object().value("fetched").toDouble(), forecastAt(5, 15));
    // The cache is compact JSON on a single line.
    QVERIFY(!json->contains('\n'));
}

void tst_WeatherForecast::cacheWritesOnlyPresentOptionals()
{
    WeatherForecast forecast = forecastFull();
    forecast.minuteLine.reset();
    const QJsonObject object = QJsonDocument::fromJson(*forecast.encode()).object();
    // An absent value is left out of the JSON altogether, not written as null, though `decode`
    // takes either form for this key.
    QVERIFY(!object.contains("minuteLine"));
    QVERIFY(object.value("days").toArray().at(0).toObject().contains("sunrise"));
    // The sample's second day has neither time, while the first day's sunrise above shows that a
    // present one is written.
    QVERIFY(!object.value("days").toArray().at(1).toObject().contains("sunrise"));
    QVERIFY(!object.value("days").toArray().at(1).toObject().contains("sunset"));
}

void tst_WeatherForecast::decodeFails_data()
{
    QTest::addColumn<QByteArray>("json");
    // Encoding the sample can be relied on here because all its numbers are finite.
    const QByteArray good = *forecastFull().encode();
    // These are the required top-level keys. `minuteLine` isn't among them, because a forecast
    // without it is still whole.
    for (const char *key : {"fetched", "lat", "lon", "temp", "symbol", "condition", "days", "hours"})
        QTest::addRow("without %s", key) << forecastWithout(good, QString::fromLatin1(key));
    // One incomplete entry spoils the whole forecast; it isn't dropped from the list. Sunrise and
    // sunset are left out here because a day may lack them.
    for (const char *key : {"days/day", "days/high", "days/low", "days/symbol", "days/rain", "hours/t",
                            "hours/temp", "hours/symbol", "hours/rain"})
        QTest::addRow("without %s", key) << forecastWithout(good, QString::fromLatin1(key));
    // Text that looks like a number isn't converted.
    QTest::addRow("temp as text") << forecastWith(good, "temp", "21");
    QTest::addRow("symbol as number") << forecastWith(good, "symbol", 3);
    QTest::addRow("minuteLine as number") << forecastWith(good, "minuteLine", 1);
    QTest::addRow("days as object") << forecastWith(good, "days", QJsonObject());
    // Optional means absent or null. A value of the wrong type is still an error.
    QTest::addRow("a day's sunrise as text") << forecastWith(good, "days/sunrise", "6:50");
    // Null stands for absence in optional fields alone, and rain is required.
    QTest::addRow("an hour's rain as null") << forecastWith(good, "hours/rain", QJsonValue::Null);
    QTest::addRow("a day that is a number") << forecastWith(good, "days", QJsonArray{1});
    QTest::addRow("not an object") << QByteArray("[1,2]");
    // JSON cut off partway, as a half-written cache would be.
    QTest::addRow("not JSON") << QByteArray("{\"fetched\":");
}

void tst_WeatherForecast::decodeFails()
{
    QFETCH(QByteArray, json);
    QCOMPARE(WeatherForecast::decode(json), std::nullopt);
}

void tst_WeatherForecast::absentOptionalsDecode_data()
{
    QTest::addColumn<QByteArray>("json");
    // Whether the minute line should still be there after decoding; the rows that touch something
    // else expect it to be kept.
    QTest::addColumn<bool>("minute");
    const QByteArray good = *forecastFull().encode();
    QTest::addRow("minuteLine missing") << forecastWithout(good, "minuteLine") << false;
    QTest::addRow("minuteLine null") << forecastWith(good, "minuteLine", QJsonValue::Null) << false;
    QTest::addRow("sunrise null") << forecastWith(good, "days/sunrise", QJsonValue::Null) << true;
    // Unknown keys are passed over, so a cache with extra fields can still be read.
    QTest::addRow("an unknown key") << forecastWith(good, "place", "Berlin") << true;
}

void tst_WeatherForecast::absentOptionalsDecode()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, minute);
    const std::optional<WeatherForecast> forecast = WeatherForecast::decode(json);
    QVERIFY(forecast);
    QCOMPARE(forecast->minuteLine.has_value(), minute);
    // A null sunrise must cost the day just that value, not its place in the list.
    QCOMPARE(forecast->days.size(), 2);
}

void tst_WeatherForecast::notFiniteDoesNotEncode()
{
    // Each pass spoils one number in a new copy: a top-level one, a day's required one, a day's
    // optional one, and one in the second hour, which shows that the check goes past the first
    // entry. JSON has no form for NaN or infinity, so the whole encoding is refused.
    for (int field = 0; field < 4; ++field) {
        WeatherForecast forecast = forecastFull();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        if (field == 0) forecast.temp = std::numeric_limits<double>::infinity();
        if (field == 1) forecast.days[0].high = nan;
        // An optional holding NaN is present, so it must be refused, not treated as absent.
        if (field == 2) forecast.days[0].sunset = nan;
        if (field == 3) forecast.hours[1].rain = nan;
        QCOMPARE(forecast.encode(), std::nullopt);
    }
}

// A day is found by its calendar date in the zone asked for. In New York, 00:30 on 6 March in
// Berlin is 18:30 on the 5th. The first entry, Berlin's midnight, is 18:00 on the 4th there, and
// the noon entry is 06:00 on the 5th. The 6 March entry is 18:00 on the 5th, so it matches too but
// comes later in the list.
void tst_WeatherForecast::dayTakesTheFirst()
{
    WeatherForecast forecast = forecastFull();
    WeatherDay second = forecast.days[0];
    second.day = forecastAt(5, 12); // the same calendar day
    second.high = 99;
    // The list now runs 5 March 00:00 (24.2), 5 March 12:00 (99), 6 March 00:00 (20). The high
    // tells which entry was found.
    forecast.days.insert(1, second);
    const QDateTime evening(QDate(2026, 3, 5), QTime(23, 30), forecastBerlin);
    QCOMPARE(forecast.day(evening)->high, 24.2);
    QCOMPARE(forecast.day(evening.addDays(1))->high, 20.0);
    QCOMPARE(forecast.day(evening.addDays(2)), std::nullopt);
    // Read in New York, Berlin's midnight is the day before: the noon entry is the first of 5 March there.
    QCOMPARE(
        forecast
            .day(QDateTime(QDate(2026, 3, 6), QTime(0, 30), forecastBerlin), QTimeZone("America/New_York"))
            ->high,
        99.0);
    forecast.days.clear();
    QCOMPARE(forecast.day(evening), std::nullopt);
}

void tst_WeatherForecast::fresh_data()
{
    QTest::addColumn<double>("age");
    QTest::addColumn<double>("metres"); // negative: no place given
    QTest::addColumn<bool>("isFresh");
    // The age limit differs by direction: 1800 s in the past is already stale, while 1800 s in the
    // future still counts as fresh.
    QTest::addRow("1799 s, no place") << 1799.0 << -1.0 << true;
    QTest::addRow("1800 s, no place") << 1800.0 << -1.0 << false;
    QTest::addRow("1799 s at 9,999 m") << 1799.0 << 9999.0 << true;
    // Distance can spoil a forecast by itself, even one fetched this very second. The two rows put
    // the limit between 9,999 m and 10,001 m.
    QTest::addRow("0 s at 10,001 m") << 0.0 << 10001.0 << false;
    QTest::addRow("a little in the future") << -600.0 << 0.0 << true;
    QTest::addRow("1800 s in the future") << -1800.0 << -1.0 << true;
    QTest::addRow("more than 1800 s in the future") << -1801.0 << -1.0 << false;
}

void tst_WeatherForecast::fresh()
{
    QFETCH(double, age);
    QFETCH(double, metres);
    QFETCH(bool, isFresh);
    WeatherForecast forecast = forecastFull();
    // The age is added to the fetch time, so a negative one puts `now` before the fetch, as when
    // the clock has been set back.
    const QDateTime now = ReferenceDate::date(forecast.fetched + age);
    std::optional<GeoLocation> place;
    // Moves the place due north, where distance is radius times angle and longitude plays no part.
    // 9,999 m comes to about 0.09 degrees of latitude. Without a place, age alone decides.
    if (metres >= 0)
        place = GeoLocation{forecast.lat + metres / GeoDistance::earthRadiusMetres * 180.0 / M_PI,
                            forecast.lon, now};
    QCOMPARE(forecast.fresh(now, place), isFresh);
}

void tst_WeatherForecast::showsInHeader_data()
{
    QTest::addColumn<QDateTime>("day");
    QTest::addColumn<bool>("shows");
    const QDateTime now(QDate(2026, 3, 5), QTime(16, 0), forecastBerlin);
    // 15 hours before 16:00 is 01:00 on the same day, so a day that has partly passed still shows.
    QTest::addRow("earlier today") << now.addSecs(-15 * 3600) << true;
    QTest::addRow("later today") << now.addSecs(7 * 3600) << true;
    QTest::addRow("tomorrow") << now.addDays(1) << true;
    // Barely 16 hours before `now`, yet hidden: the limit is the start of the calendar day, not a
    // number of hours.
    QTest::addRow("late yesterday") << QDateTime(QDate(2026, 3, 4), QTime(23, 59), forecastBerlin) << false;
}

void tst_WeatherForecast::showsInHeader()
{
    QFETCH(QDateTime, day);
    QFETCH(bool, shows);
    const QDateTime now(QDate(2026, 3, 5), QTime(16, 0), forecastBerlin);
    QCOMPARE(WeatherFormat::showsInHeader(day, now), shows);
}

void tst_WeatherForecast::distance_data()
{
    QTest::addColumn<double>("lat1");
    QTest::addColumn<double>("lon1");
    QTest::addColumn<double>("lat2");
    QTest::addColumn<double>("lon2");
    QTest::addColumn<double>("metres");
    QTest::addRow("same place") << 52.52 << 13.4 << 52.52 << 13.4 << 0.0;
    // The earth's radius times one degree in radians, so this row fixes the radius in use.
    QTest::addRow("one degree of longitude at the equator") << 0.0 << 0.0 << 0.0 << 1.0 << 111195.08;
    QTest::addRow("Berlin to Paris") << 52.52 << 13.405 << 48.8566 << 2.3522 << 877464.0;
    // Half the way round, about 180 times the one-degree row. Points exactly opposite each other
    // are where rounding most easily upsets a distance formula.
    QTest::addRow("antipodes") << 0.0 << 0.0 << 0.0 << 180.0 << 20015115.07;
}

void tst_WeatherForecast::distance()
{
    QFETCH(double, lat1);
    QFETCH(double, lon1);
    QFETCH(double, lat2);
    QFETCH(double, lon2);
    QFETCH(double, metres);
    // One metre of tolerance covers rounding, but not a different radius or an ellipsoid in place
    // of the sphere.
    QVERIFY2(std::fabs(GeoDistance::metres(lat1, lon1, lat2, lon2) - metres) < 1.0,
             qPrintable(QString::number(GeoDistance::metres(lat1, lon1, lat2, lon2), 'f', 2)));
    // A NaN coordinate has to come out as NaN, not as a distance that looks real. This doesn't
    // depend on the row and is simply checked again with each.
    QVERIFY(std::isnan(GeoDistance::metres(std::nan(""), 0, 0, 0)));
}

QTEST_MAIN(tst_WeatherForecast)
#include "tst_WeatherForecast.moc"
