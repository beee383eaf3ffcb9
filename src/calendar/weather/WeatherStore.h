#pragma once

#include "calendar/weather/WeatherForecast.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessel::calendar {

// The application's weather: whether it is on, its state, the forecast and the place. A least
// stand-in until the weather store is built: the state, forecast, flags and city are set by tests,
// and its four actions only record themselves. One shared instance on the main thread.
class WeatherStore : public QObject
{
    Q_OBJECT
public:
    enum class Phase { off, needsPermission, denied, loading, ready, failed };
    struct State
    {
        Phase phase = Phase::off;
        QString message; // for failed
        bool operator==(const State &) const = default;
        [[nodiscard]] static State failed(const QString &message) { return {Phase::failed, message}; }
    };

    static constexpr const char *enabledKey = "weather.on";
    static constexpr const char *legalFallback = "https://open-meteo.com/en/license";

    static WeatherStore &shared();
    // Whether this build offers weather.
    [[nodiscard]] static bool available();
    static void setAvailable(bool on);

    // "weather.on", true when unset.
    [[nodiscard]] bool enabled() const;
    [[nodiscard]] State state() const { return m_state; }
    void setState(const State &state) { m_state = state; }
    [[nodiscard]] std::optional<WeatherForecast> forecast() const { return m_forecast; }
    void setForecast(const std::optional<WeatherForecast> &forecast) { m_forecast = forecast; }
    // The forecast day for `date` when this build offers weather, it is on and the forecast is less
    // than six hours old at `now`; none otherwise.
    [[nodiscard]] std::optional<WeatherDay> day(const QDate &date, const QDateTime &now) const;
    [[nodiscard]] bool approximate() const { return m_approximate; }
    void setApproximate(bool on) { m_approximate = on; }
    [[nodiscard]] std::optional<QString> approximateCity() const { return m_city; }
    void setApproximateCity(const std::optional<QString> &city) { m_city = city; }

    void turnOn();
    void turnOff();
    // `done` runs on the main thread once the refresh has finished.
    void refresh(bool force, std::function<void()> done = {});
    void useExactLocation();
    // The actions asked of the store, oldest first ("turnOn", "turnOff", "refresh force=…",
    // "useExactLocation").
    [[nodiscard]] QStringList actions() const { return m_actions; }
    void clearActions() { m_actions.clear(); }

private:
    WeatherStore() = default;
    State m_state;
    std::optional<WeatherForecast> m_forecast;
    bool m_approximate = false;
    std::optional<QString> m_city;
    QStringList m_actions;
};

} // namespace tessel::calendar
