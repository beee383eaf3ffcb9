/*
 * Fetches a weather forecast over HTTP and turns its JSON into the program's forecast type. The
 * coordinates and three field lists make the URL, WebCall sends it, and `read` parses the body.
 * Parsing is all or nothing: a missing block, a wrong type or a series of the wrong length gives
 * no forecast instead of a partial one. The minute summary and the attribution have no data here
 * and answer empty.
 */
#include "platform/OpenMeteoProvider.h"

#include "platform/ServiceEndpoints.h"
#include "platform/WmoCode.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {
// `read` looks up the names in these three lists by the same keys, so a name dropped here makes it
// refuse the answer. Change both together.
constexpr const char *openMeteoCurrent = "temperature_2m,weather_code,is_day";
constexpr const char *openMeteoHourly = "temperature_2m,weather_code,is_day,precipitation_probability";
constexpr const char *openMeteoDaily = "weather_code,temperature_2m_max,temperature_2m_min,"
                                       "precipitation_probability_max,sunrise,sunset";

// One series of an answer's block, checked to be an array as long as the block's times.
std::optional<QJsonArray> openMeteoSeries(const QJsonObject &block, const char *key, qsizetype length)
{
    // Equal lengths let `read` use one index across all series of a block. With 168 times and 167
    // temperatures the answer is refused, since the values could no longer be matched to their
    // hours.
    const QJsonValue value = block.value(QLatin1String(key));
    if (!value.isArray()) return std::nullopt;
    const QJsonArray array = value.toArray();
    if (array.size() != length) return std::nullopt;
    return array;
}

std::optional<double> openMeteoNumber(const QJsonValue &value)
{
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

// A whole number (a code, a flag, seconds since 1970).
std::optional<qint64> openMeteoWhole(const QJsonValue &value)
{
    const std::optional<double> number = openMeteoNumber(value);
    // JSON numbers arrive as doubles. The limit lies just under 2^53 (about 9.007e15), up to which
    // a double holds every whole number exactly, and it keeps the cast in range. So 3.0 gives 3,
    // while 3.5 is refused.
    if (!number || std::trunc(*number) != *number || std::fabs(*number) > 9.0e15) return std::nullopt;
    return qint64(*number);
}

// A chance in percent as a fraction; a missing chance (null) reads 0.
std::optional<double> openMeteoChance(const QJsonValue &value)
{
    if (value.isNull()) return 0.0;
    const std::optional<double> percent = openMeteoNumber(value);
    if (!percent) return std::nullopt;
    // A percentage out of range is pulled in rather than refused: 40 gives 0.4, 120 gives 1.0 and
    // -5 gives 0.0.
    return std::clamp(*percent, 0.0, 100.0) / 100.0;
}

QDateTime openMeteoInstant(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}
} // namespace

OpenMeteoProvider::OpenMeteoProvider() : m_manager(WebCall::makeManager()) {}

OpenMeteoProvider::~OpenMeteoProvider() = default;

QString OpenMeteoProvider::name() const
{
    return QString::fromLatin1(serviceName);
}

QUrl OpenMeteoProvider::legalPage() const
{
    return QUrl(QString::fromLatin1(licence));
}

QUrl OpenMeteoProvider::forecastUrl(double lat, double lon)
{
    QUrl url(ServiceEndpoints::weather() + QStringLiteral("/v1/forecast"));
    QUrlQuery query;
    // Fixed notation keeps exponents out of the URL for values near zero: 0.00001 is sent as
    // 0.0000, and 52.520008 as 52.5200.
    query.addQueryItem(QStringLiteral("latitude"), QString::number(lat, 'f', 4));
    query.addQueryItem(QStringLiteral("longitude"), QString::number(lon, 'f', 4));
    query.addQueryItem(QStringLiteral("current"), QString::fromLatin1(openMeteoCurrent));
    query.addQueryItem(QStringLiteral("hourly"), QString::fromLatin1(openMeteoHourly));
    query.addQueryItem(QStringLiteral("daily"), QString::fromLatin1(openMeteoDaily));
    // The service then cuts days at the place's own midnight and reports that zone's offset, which
    // `read` needs to get the dates right.
    query.addQueryItem(QStringLiteral("timezone"), QStringLiteral("auto"));
    // Times come as seconds since 1970 instead of text; `openMeteoWhole` would refuse text.
    query.addQueryItem(QStringLiteral("timeformat"), QStringLiteral("unixtime"));
    query.addQueryItem(QStringLiteral("forecast_days"), QString::number(forecastDays));
    url.setQuery(query);
    return url;
}

std::optional<WeatherProvider::Forecast> OpenMeteoProvider::read(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject root = document.object();
    const std::optional<qint64> offset = openMeteoWhole(root.value(QLatin1String("utc_offset_seconds")));
    const QJsonValue currentValue = root.value(QLatin1String("current"));
    const QJsonValue hourlyValue = root.value(QLatin1String("hourly"));
    const QJsonValue dailyValue = root.value(QLatin1String("daily"));
    // This tests whether an offset is present, not its value, so a place at offset 0 passes.
    if (!offset || !currentValue.isObject() || !hourlyValue.isObject() || !dailyValue.isObject())
        return std::nullopt;

    Forecast forecast;
    const QJsonObject current = currentValue.toObject();
    const std::optional<double> temp = openMeteoNumber(current.value(QLatin1String("temperature_2m")));
    const std::optional<qint64> code = openMeteoWhole(current.value(QLatin1String("weather_code")));
    const std::optional<qint64> isDay = openMeteoWhole(current.value(QLatin1String("is_day")));
    if (!temp || !code || !isDay) return std::nullopt;
    const WmoCode::Sky now = WmoCode::sky(int(*code), *isDay != 0);
    forecast.current = {*temp, now.symbol, now.condition};

    const QJsonObject hourly = hourlyValue.toObject();
    const QJsonValue hourTimes = hourly.value(QLatin1String("time"));
    if (!hourTimes.isArray()) return std::nullopt;
    const qsizetype hourCount = hourTimes.toArray().size();
    const auto hourTemps = openMeteoSeries(hourly, "temperature_2m", hourCount);
    const auto hourCodes = openMeteoSeries(hourly, "weather_code", hourCount);
    const auto hourDay = openMeteoSeries(hourly, "is_day", hourCount);
    const auto hourRain = openMeteoSeries(hourly, "precipitation_probability", hourCount);
    if (!hourTemps || !hourCodes || !hourDay || !hourRain) return std::nullopt;
    // One unreadable hour refuses the whole forecast, while an empty series is accepted and leaves
    // the list empty. Hours are stored as UTC instants; the offset is not applied to them.
    for (qsizetype i = 0; i < hourCount; ++i) {
        const std::optional<qint64> at = openMeteoWhole(hourTimes.toArray().at(i));
        const std::optional<double> t = openMeteoNumber(hourTemps->at(i));
        const std::optional<qint64> c = openMeteoWhole(hourCodes->at(i));
        const std::optional<qint64> d = openMeteoWhole(hourDay->at(i));
        const std::optional<double> rain = openMeteoChance(hourRain->at(i));
        if (!at || !t || !c || !d || !rain) return std::nullopt;
        forecast.hours.append({openMeteoInstant(*at), *t, WmoCode::sky(int(*c), *d != 0).symbol, *rain});
    }

    const QJsonObject daily = dailyValue.toObject();
    const QJsonValue dayTimes = daily.value(QLatin1String("time"));
    if (!dayTimes.isArray()) return std::nullopt;
    const qsizetype dayCount = dayTimes.toArray().size();
    const auto dayCodes = openMeteoSeries(daily, "weather_code", dayCount);
    const auto highs = openMeteoSeries(daily, "temperature_2m_max", dayCount);
    const auto lows = openMeteoSeries(daily, "temperature_2m_min", dayCount);
    const auto dayRain = openMeteoSeries(daily, "precipitation_probability_max", dayCount);
    const auto sunrises = openMeteoSeries(daily, "sunrise", dayCount);
    const auto sunsets = openMeteoSeries(daily, "sunset", dayCount);
    if (!dayCodes || !highs || !lows || !dayRain || !sunrises || !sunsets) return std::nullopt;
    // An optional instant: null is absent, anything else must be whole seconds.
    const auto instant = [](const QJsonValue &value, bool &ok) -> std::optional<QDateTime> {
        if (value.isNull()) return std::nullopt;
        const std::optional<qint64> seconds = openMeteoWhole(value);
        if (!seconds) ok = false;
        return seconds ? std::optional(openMeteoInstant(*seconds)) : std::nullopt;
    };
    for (qsizetype i = 0; i < dayCount; ++i) {
        // This is the instant of local midnight, which may fall on another UTC date. A start of
        // 22:00 UTC on 31 May with an offset of 7200 becomes 00:00 on 1 June, so the day is dated
        // 1 June.
        const std::optional<qint64> start = openMeteoWhole(dayTimes.toArray().at(i));
        const std::optional<qint64> c = openMeteoWhole(dayCodes->at(i));
        const std::optional<double> high = openMeteoNumber(highs->at(i));
        const std::optional<double> low = openMeteoNumber(lows->at(i));
        const std::optional<double> rain = openMeteoChance(dayRain->at(i));
        if (!start || !c || !high || !low || !rain) return std::nullopt;
        bool ok = true;
        Day day;
        // The day's start in the place's zone, read back as that zone's calendar date.
        day.date = openMeteoInstant(*start + *offset).date();
        day.high = *high;
        day.low = *low;
        // A whole day has no day or night flag, so the daytime symbol is used.
        day.symbol = WmoCode::sky(int(*c), true).symbol;
        day.rain = *rain;
        day.sunrise = instant(sunrises->at(i), ok);
        day.sunset = instant(sunsets->at(i), ok);
        if (!ok) return std::nullopt;
        forecast.days.append(day);
    }
    return forecast;
}

void OpenMeteoProvider::forecast(double lat, double lon, WebCall::Budget budget, const QObject *context,
                                 std::function<void(std::optional<Forecast>)> done)
{
    QNetworkRequest request(forecastUrl(lat, lon));
    request.setRawHeader("Accept", "application/json");
    // The callback captures `done` alone and calls `read` without an object, so parsing uses no
    // state of the provider.
    WebCall::send(*m_manager, request, "GET", QByteArray(), budget, context,
                  [done = std::move(done)](const WebAnswer &answer) {
                      // Any status but 200 ends as an empty forecast, without a look at the body.
                      if (answer.status != 200) {
                          done(std::nullopt);
                          return;
                      }
                      done(read(answer.body));
                  });
}

void OpenMeteoProvider::minuteSummary(double, double, const QObject *context,
                                      std::function<void(std::optional<QString>)> done)
{
    // The zero timer delays the empty answer to a later turn of the event loop, so `done` never
    // runs inside this call. If `context` is destroyed first, it does not run at all.
    QTimer::singleShot(0, context, [done = std::move(done)] { done(std::nullopt); });
}

void OpenMeteoProvider::attribution(const QObject *context,
                                    std::function<void(std::optional<Attribution>)> done)
{
    // Deferred as in `minuteSummary`, so the caller can finish its own setup before `done` runs.
    QTimer::singleShot(0, context, [done = std::move(done)] { done(std::nullopt); });
}

} // namespace tessel
