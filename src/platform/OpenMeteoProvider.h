#pragma once

#include "platform/WeatherProvider.h"

#include <memory>

class QNetworkAccessManager;

namespace tessel {

// The weather service over Open-Meteo's forecast API (keyless): one GET of "/v1/forecast" at
// `ServiceEndpoints::weather()` for the current weather, 16 days of hourly and daily forecasts, times
// as seconds since 1970 and the place's own time zone. Open-Meteo has no minute forecast and no
// attribution marks: those two answer nothing, without a request. Main thread.
class OpenMeteoProvider : public WeatherProvider
{
public:
    static constexpr const char *serviceName = "Open-Meteo";
    static constexpr const char *licence = "https://open-meteo.com/en/licence";
    static constexpr int forecastDays = 16;

    OpenMeteoProvider();
    ~OpenMeteoProvider() override;

    [[nodiscard]] QString name() const override;
    [[nodiscard]] QUrl legalPage() const override;
    void forecast(double lat, double lon, WebCall::Budget budget, const QObject *context,
                  std::function<void(std::optional<Forecast>)> done) override;
    void minuteSummary(double lat, double lon, const QObject *context,
                       std::function<void(std::optional<QString>)> done) override;
    void attribution(const QObject *context, std::function<void(std::optional<Attribution>)> done) override;

    // The request's address for a place.
    [[nodiscard]] static QUrl forecastUrl(double lat, double lon);
    // Reads an answer strictly: every series as long as its times, every value a number of the right
    // kind (a missing chance of precipitation reads 0, missing sunrise or sunset is absent); anything
    // else gives nothing.
    [[nodiscard]] static std::optional<Forecast> read(const QByteArray &body);

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace tessel
