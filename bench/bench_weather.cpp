// Prints what the weather cache costs: encoding a full forecast (16 days, 25 hours, a minute line) to
// its JSON form and decoding it back, in microseconds per call (the median of 7 runs of 2,000 calls),
// each against a floor measured in the same run: QJsonDocument alone writing and reading the same
// text, without the forecast's fields. The ratios say what the strict reading and the records add.

#include "calendar/weather/WeatherForecast.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessel::calendar;

namespace {
constexpr int benchCalls = 2000;
constexpr int benchRuns = 7;

WeatherForecast benchForecast()
{
    WeatherForecast forecast;
    forecast.fetched = 794000000.5;
    forecast.lat = 52.52;
    forecast.lon = 13.405;
    forecast.temp = 21.4;
    forecast.symbol = QStringLiteral("cloud.sun.fill");
    forecast.condition = QStringLiteral("Partly Cloudy");
    forecast.minuteLine = QStringLiteral("Light rain starting in 12 min");
    for (int i = 0; i < 16; ++i)
        forecast.days.append({794000000.0 + i * 86400.0, 20.0 + i * 0.3, 10.0 - i * 0.2,
                              QStringLiteral("cloud.rain.fill"), 0.1 * (i % 10), 794025000.0 + i * 86400.0,
                              794064000.0 + i * 86400.0});
    for (int i = 0; i < 25; ++i)
        forecast.hours.append({794000000.0 + i * 3600.0, 15.0 + (i % 7) * 0.7,
                               QStringLiteral("cloud.sun.fill"), 0.05 * (i % 20)});
    return forecast;
}

// Microseconds per call of `work`, the median of the runs.
template <typename Work> double benchMicros(Work work)
{
    std::vector<double> runs;
    QElapsedTimer timer;
    for (int run = 0; run < benchRuns; ++run) {
        timer.start();
        for (int i = 0; i < benchCalls; ++i)
            work();
        runs.push_back(double(timer.nsecsElapsed()) / 1000.0 / benchCalls);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const WeatherForecast forecast = benchForecast();
    const QByteArray json = *forecast.encode();
    if (WeatherForecast::decode(json) != forecast) {
        std::printf("FAIL: the cache form does not read back\n");
        return 1;
    }
    const QJsonDocument document = QJsonDocument::fromJson(json);
    qsizetype sink = 0;
    const double encode = benchMicros([&] { sink += forecast.encode()->size(); });
    const double encodeFloor = benchMicros([&] { sink += document.toJson(QJsonDocument::Compact).size(); });
    const double decode = benchMicros([&] { sink += WeatherForecast::decode(json)->days.size(); });
    const double decodeFloor = benchMicros([&] { sink += QJsonDocument::fromJson(json).object().size(); });
    std::printf("bench_weather (%s build), a forecast of %d days and %d hours, %lld bytes of JSON\n",
                TESSEL_BUILD_TYPE, int(forecast.days.size()), int(forecast.hours.size()),
                static_cast<long long>(json.size()));
    std::printf(
        "cache encode: %.2f us per forecast (floor, QJsonDocument writing the same: %.2f us; ratio %.2f)\n",
        encode, encodeFloor, encode / encodeFloor);
    std::printf(
        "cache decode: %.2f us per forecast (floor, QJsonDocument reading the same: %.2f us; ratio %.2f)\n",
        decode, decodeFloor, decode / decodeFloor);
    return sink > 0 ? 0 : 1;
}
