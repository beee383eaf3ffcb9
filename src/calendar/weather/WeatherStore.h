#pragma once

#include "calendar/weather/WeatherForecast.h"
#include "calendar/weather/WeatherLocator.h"
#include "platform/WeatherProvider.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tessel::calendar {

// The calendar window's weather: whether it is offered and switched on, the place (this computer's
// location when allowed, else the approximate place, through `WeatherLocator`), the forecast from the
// weather service, kept and cached under "weather.cache", the service's attribution, and every
// reader's day. Refreshes never overlap: one that starts while another runs returns at once. Views
// observe `changed` (and the property signals) and redraw.
//
// One shared instance on the main thread, made on first use and kept for the process; tests make
// their own over a fake service, a fake position source and a stepped delay.
class WeatherStore : public QObject
{
    Q_OBJECT
public:
    enum class Phase { failed, off, needsPermission, denied, loading, ready };
    // What the weather surfaces show. The store enters only off, loading, ready and failed.
    struct State
    {
        Phase phase = Phase::off;
        QString message; // for failed
        bool operator==(const State &) const = default;
        [[nodiscard]] static State failed(const QString &message) { return {Phase::failed, message}; }
    };
    using Attribution = WeatherProvider::Attribution;

    // Everything the store works with, handed in at creation.
    struct Parts
    {
        std::shared_ptr<WeatherProvider> provider;
        std::unique_ptr<PositionSource> positions;
        WeatherLocator::WebSession session;
        WeatherLocator::Delay delay; // a timer when empty
        QStringList arguments;       // the launch switches are read from these
    };

    static constexpr const char *onKey = "weather.on";
    static constexpr const char *declinedKey = "weather.declined";
    static constexpr const char *cacheKey = "weather.cache";
    static constexpr const char *attributionKey = "weather.attribution";
    static constexpr const char *lastSourceKey = "weather.lastSource";
    static constexpr const char *legalFallback = "https://open-meteo.com/en/licence";
    static constexpr double dayAgeSeconds = 21600;
    static constexpr int serviceBudgetMs = 15000;
    static constexpr int keptHours = 25;
    static constexpr double hoursBackSeconds = 3600;

    explicit WeatherStore(Parts parts, QObject *parent = nullptr);
    ~WeatherStore() override;

    // Over Open-Meteo and the desktop's location service, with the process's arguments. Until the
    // window's shell hands it the web session (`setWebSession`), it has no approximate place.
    static WeatherStore &shared();
    void setWebSession(WeatherLocator::WebSession session);

    // Whether this build offers weather (the TESSEL_WEATHER build option); tests may say otherwise.
    [[nodiscard]] static bool available();
    static void setAvailable(bool on);

    [[nodiscard]] const std::optional<WeatherForecast> &forecast() const { return m_forecast; }
    [[nodiscard]] State state() const { return m_state; }
    // "", "cache", "network" or "fixture".
    [[nodiscard]] QString source() const { return m_source; }
    [[nodiscard]] const std::optional<Attribution> &attribution() const { return m_attribution; }
    // "weather.on" (true unless a stored boolean says false).
    [[nodiscard]] bool enabled() const { return m_enabled; }
    // Stores "weather.on"; switching on also clears `declined`.
    void setEnabled(bool on);
    // "weather.declined": the person turned down the location primer.
    [[nodiscard]] bool declined() const { return m_declined; }
    void setDeclined(bool declined);
    // The last refresh used the approximate place.
    [[nodiscard]] bool approximate() const { return m_approximate; }
    [[nodiscard]] std::optional<QString> approximateCity() const { return m_approximateCity; }
    // The weather service's name ("Open-Meteo").
    [[nodiscard]] QString providerName() const;

    // Set by the store itself; public for tests and the fixture of other views.
    void setState(const State &state);
    void setForecast(const std::optional<WeatherForecast> &forecast);
    void setSource(const QString &source);
    // Also stored under "weather.attribution" (removed when absent).
    void setAttribution(const std::optional<Attribution> &attribution);
    void setApproximate(bool approximate);
    void setApproximateCity(const std::optional<QString> &city);

    // Brings the forecast up to date; `done` runs when this call has finished (at once when another
    // refresh runs). With `force` a fresh forecast is not reused.
    void refresh(bool force, std::function<void()> done = {});
    // The forecast's day of `date` while weather is offered and on and the forecast is under six hours
    // old (and not more than half an hour ahead of `now`).
    [[nodiscard]] std::optional<WeatherDay> day(const QDateTime &date, const QDateTime &now) const;
    void turnOn();
    void turnOff();
    // Not decided yet: ask the location service; refused: ask it again.
    void useExactLocation();
    // The location primer is due while the location state is not decided.
    [[nodiscard]] bool needsPrimer() const;
    // Asks the service for its attribution unless it is held; a failure leaves it absent.
    void loadAttribution(std::function<void()> done = {});

    // The test forecast of "-fixtureWeather": 22 days around today, no hours.
    [[nodiscard]] static WeatherForecast fixture(const QDateTime &now);
    // "This computer's location is not available right now." and "Open-Meteo did not answer. …".
    [[nodiscard]] static QString noPlaceMessage();
    [[nodiscard]] QString serviceMessage() const;

    [[nodiscard]] WeatherLocator &locator() { return *m_locator; }

signals:
    void changed();
    void forecastChanged();
    void stateChanged();
    void sourceChanged();
    void attributionChanged();
    void enabledChanged();
    void declinedChanged();
    void approximateChanged();
    void approximateCityChanged();

private:
    void writeLastSource(const QString &word);
    void withPlace(bool force, bool granted, const std::optional<GeoLocation> &place,
                   std::function<void()> done);
    void store(const WeatherForecast &forecast);
    [[nodiscard]] WeatherForecast build(const WeatherProvider::Forecast &answer, const GeoLocation &place,
                                        const std::optional<QString> &minuteLine) const;
    void applySwitches(const QStringList &arguments);
    void readAttribution();

    std::optional<WeatherForecast> m_forecast;
    State m_state;
    QString m_source;
    std::optional<Attribution> m_attribution;
    bool m_enabled = true;
    bool m_declined = false;
    bool m_refreshing = false;
    bool m_approximate = false;
    std::optional<QString> m_approximateCity;
    std::shared_ptr<WeatherProvider> m_provider;
    WeatherLocator *m_locator = nullptr;
};

} // namespace tessel::calendar
