#include "calendar/weather/WeatherStore.h"

#include "platform/Defaults.h"

#include <QCoreApplication>
#include <QTimer>

namespace tessel::calendar {

namespace {
bool &weatherAvailable()
{
    static bool on = true;
    return on;
}
} // namespace

WeatherStore &WeatherStore::shared()
{
    static WeatherStore *store = new WeatherStore;
    return *store;
}

bool WeatherStore::available()
{
    return weatherAvailable();
}

void WeatherStore::setAvailable(bool on)
{
    weatherAvailable() = on;
}

bool WeatherStore::enabled() const
{
    return Defaults::standard().boolOr(QLatin1String(enabledKey), true);
}

void WeatherStore::setState(const State &state)
{
    if (m_state == state) return;
    m_state = state;
    emit stateChanged();
}

void WeatherStore::setForecast(const std::optional<WeatherForecast> &forecast)
{
    if (m_forecast == forecast) return;
    m_forecast = forecast;
    emit forecastChanged();
}

void WeatherStore::setApproximate(bool on)
{
    if (m_approximate == on) return;
    m_approximate = on;
    emit approximateChanged();
}

void WeatherStore::setApproximateCity(const std::optional<QString> &city)
{
    if (m_city == city) return;
    m_city = city;
    emit approximateCityChanged();
}

void WeatherStore::turnOn()
{
    m_actions.append(QStringLiteral("turnOn"));
    const bool was = enabled();
    Defaults::standard().setValue(QLatin1String(enabledKey), true);
    if (!was) emit enabledChanged();
}

void WeatherStore::turnOff()
{
    m_actions.append(QStringLiteral("turnOff"));
    const bool was = enabled();
    Defaults::standard().setValue(QLatin1String(enabledKey), false);
    if (was) emit enabledChanged();
}

void WeatherStore::refresh(bool force, std::function<void()> done)
{
    m_actions.append(QStringLiteral("refresh force=") +
                     (force ? QStringLiteral("true") : QStringLiteral("false")));
    if (done) QTimer::singleShot(0, QCoreApplication::instance(), std::move(done));
}

void WeatherStore::useExactLocation()
{
    m_actions.append(QStringLiteral("useExactLocation"));
}

} // namespace tessel::calendar
