#pragma once

// The weather's test world: a fake position source and weather service beside the real Open-Meteo
// client (pointed at a fake server), a stepped delay for the location's time limits, Open-Meteo
// answers made to measure, and a store over all of them.

#include "calendar/model/ReferenceDate.h"
#include "calendar/weather/WeatherStore.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/OpenMeteoProvider.h"
#include "platform/PositionSource.h"
#include "support/FakeServer.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <ctime>
#include <memory>

namespace tessel::test {

// A location service that answers when told.
class FakePositionSource : public PositionSource
{
public:
    std::optional<GeoLocation> last;
    int requests = 0;

    [[nodiscard]] std::optional<GeoLocation> lastKnown() const override { return last; }
    void requestOne() override { ++requests; }
    void deliver(const QList<GeoLocation> &locations)
    {
        if (!locations.isEmpty()) last = locations.last();
        emit located(locations);
    }
    void fail(Failure failure) { emit failed(failure); }
};

// The Open-Meteo client for forecasts, with the minute summary, the attribution, or a whole forecast
// scripted for the paths Open-Meteo never takes.
class FakeWeatherProvider : public WeatherProvider
{
public:
    std::optional<QString> minute;
    std::optional<Attribution> marks;
    std::optional<Forecast> scripted; // answered instead of asking the server
    int attributionAsks = 0;
    int minuteAsks = 0;

    [[nodiscard]] QString name() const override { return m_real.name(); }
    [[nodiscard]] QUrl legalPage() const override { return m_real.legalPage(); }
    void forecast(double lat, double lon, WebCall::Budget budget, const QObject *context,
                  std::function<void(std::optional<Forecast>)> done) override
    {
        if (scripted) {
            QTimer::singleShot(0, context, [done, answer = *scripted] { done(answer); });
            return;
        }
        m_real.forecast(lat, lon, budget, context, std::move(done));
    }
    void minuteSummary(double, double, const QObject *context,
                       std::function<void(std::optional<QString>)> done) override
    {
        ++minuteAsks;
        QTimer::singleShot(0, context, [done, answer = minute] { done(answer); });
    }
    void attribution(const QObject *context, std::function<void(std::optional<Attribution>)> done) override
    {
        ++attributionAsks;
        QTimer::singleShot(0, context, [done, answer = marks] { done(answer); });
    }

private:
    OpenMeteoProvider m_real;
};

// Waits that tests run by hand: `fire` runs every wait whose context still lives.
class SteppedDelay
{
public:
    struct Wait
    {
        int ms = 0;
        QPointer<QObject> context;
        std::function<void()> work;
    };
    [[nodiscard]] calendar::WeatherLocator::Delay delay()
    {
        return [waits = m_waits](int ms, QObject *context, std::function<void()> work) {
            waits->append({ms, context, std::move(work)});
        };
    }
    // Runs the waits that still count, oldest first; answers how many ran.
    int fire()
    {
        const QList<Wait> due = std::exchange(*m_waits, {});
        int ran = 0;
        for (const Wait &wait : due) {
            if (!wait.context) continue;
            wait.work();
            ++ran;
        }
        return ran;
    }
    [[nodiscard]] QList<int> pendingMs() const
    {
        QList<int> list;
        for (const Wait &wait : *m_waits)
            if (wait.context) list.append(wait.ms);
        return list;
    }

private:
    std::shared_ptr<QList<Wait>> m_waits = std::make_shared<QList<Wait>>();
};

// An Open-Meteo answer in Berlin's zone: `hourCount` hours from `firstHour`, `dayCount` days from the
// day of `now`, temperatures rising a degree an hour from 10 °C.
inline QByteArray openMeteoAnswer(const QDateTime &now, const QDateTime &firstHour, int hourCount,
                                  int dayCount)
{
    const QTimeZone berlin("Europe/Berlin");
    const int offset = berlin.offsetFromUtc(now);
    QJsonArray hourTimes, hourTemps, hourCodes, hourDay, hourRain;
    for (int i = 0; i < hourCount; ++i) {
        hourTimes.append(firstHour.toSecsSinceEpoch() + i * 3600);
        hourTemps.append(10.0 + i);
        hourCodes.append(i % 2 ? 3 : 61);
        hourDay.append(1);
        hourRain.append(i % 2 ? QJsonValue(20) : QJsonValue(QJsonValue::Null));
    }
    QJsonArray dayTimes, dayCodes, highs, lows, rain, sunrise, sunset;
    const QDate first = now.toTimeZone(berlin).date();
    for (int i = 0; i < dayCount; ++i) {
        const QDateTime start = first.addDays(i).startOfDay(berlin);
        dayTimes.append(start.toSecsSinceEpoch());
        dayCodes.append(i % 2 ? 0 : 80);
        highs.append(20.0 + i);
        lows.append(10.0 + i / 2.0);
        rain.append(i == 0 ? 40 : 10);
        sunrise.append(start.toSecsSinceEpoch() + 7 * 3600 + 12 * 60);
        sunset.append(start.toSecsSinceEpoch() + 18 * 3600 + 3 * 60);
    }
    const QJsonObject answer{
        {"latitude", 52.52},
        {"longitude", 13.42},
        {"utc_offset_seconds", offset},
        {"timezone", "Europe/Berlin"},
        {"current", QJsonObject{{"time", now.toSecsSinceEpoch()},
                                {"interval", 900},
                                {"temperature_2m", 21.4},
                                {"weather_code", 2},
                                {"is_day", 1}}},
        {"hourly", QJsonObject{{"time", hourTimes},
                               {"temperature_2m", hourTemps},
                               {"weather_code", hourCodes},
                               {"is_day", hourDay},
                               {"precipitation_probability", hourRain}}},
        {"daily", QJsonObject{{"time", dayTimes},
                              {"weather_code", dayCodes},
                              {"temperature_2m_max", highs},
                              {"temperature_2m_min", lows},
                              {"precipitation_probability_max", rain},
                              {"sunrise", sunrise},
                              {"sunset", sunset}}},
    };
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// A home, a clock at 5 March 2026 16:00 in Berlin, the weather service as a fake server, and a store
// over the fakes made on demand.
class WeatherWorld
{
public:
    static constexpr double hereLat = 52.52;
    static constexpr double hereLon = 13.40;

    WeatherWorld()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        qputenv("TESSEL_WEATHER_URL", server.baseUrl().toUtf8());
        Clock::setForTests([this] { return now; });
        Defaults::standard().setValue(QStringLiteral("weather.unit"), QStringLiteral("c"));
        provider = std::make_shared<FakeWeatherProvider>();
        m_next = std::make_unique<FakePositionSource>();
        positions = m_next.get();
    }
    ~WeatherWorld()
    {
        store.reset();
        Clock::setForTests({});
        qunsetenv("TESSEL_WEATHER_URL");
    }

    // "granted", "denied" or "" under "weather.location".
    void setLocation(const QString &state)
    {
        Defaults::standard().setValue(QStringLiteral("weather.location"), state);
    }
    // A fresh fix at the place the forecasts are for.
    void fixHere() { positions->last = GeoLocation{hereLat, hereLon, now}; }
    void answerForecast(int hourCount = 30, int dayCount = 16, int delayMs = 0)
    {
        FakeReply reply = FakeReply::json(openMeteoAnswer(now, now.addSecs(-2 * 3600), hourCount, dayCount));
        reply.delayMs = delayMs;
        server.on("GET", QStringLiteral("/v1/forecast"), reply);
    }
    calendar::WeatherStore &make(const QStringList &arguments = {},
                                 calendar::WeatherLocator::WebSession session = {})
    {
        // The store takes the source `positions` points at; a later store gets a new one.
        calendar::WeatherStore::Parts parts;
        parts.provider = provider;
        positions = m_next.get();
        parts.positions = std::move(m_next);
        m_next = std::make_unique<FakePositionSource>();
        m_next->last = positions->last;
        parts.session = std::move(session);
        parts.delay = delay.delay();
        parts.arguments = arguments;
        store = std::make_unique<calendar::WeatherStore>(std::move(parts));
        return *store;
    }
    // Refreshes and waits for the refresh to end.
    bool refresh(bool force = false)
    {
        bool done = false;
        store->refresh(force, [&] { done = true; });
        return QTest::qWaitFor([&] { return done; }, tessel::test::mustComeMs);
    }
    [[nodiscard]] int forecastRequests() const
    {
        return int(server.requestsTo(QStringLiteral("/v1/forecast")).size());
    }
    [[nodiscard]] double nowT() const { return calendar::ReferenceDate::t(now); }

    TempHome home;
    FakeServer server;
    QDateTime now = QDateTime(QDate(2026, 3, 5), QTime(16, 0), QTimeZone("Europe/Berlin"));
    std::shared_ptr<FakeWeatherProvider> provider;
    SteppedDelay delay;
    FakePositionSource *positions = nullptr;
    std::unique_ptr<calendar::WeatherStore> store;

private:
    std::unique_ptr<FakePositionSource> m_next;
};

} // namespace tessel::test
