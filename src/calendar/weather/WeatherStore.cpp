#include "calendar/weather/WeatherStore.h"

#include "calendar/model/Occurrence.h"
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

std::optional<WeatherDay> WeatherStore::day(const QDate &date, const QDateTime &now) const
{
    constexpr double freshSeconds = 21600;
    if (!available() || !enabled() || !m_forecast) return std::nullopt;
    if (dateT(now) - m_forecast->fetched >= freshSeconds) return std::nullopt;
    return m_forecast->day(date);
}

void WeatherStore::turnOn()
{
    m_actions.append(QStringLiteral("turnOn"));
}

void WeatherStore::turnOff()
{
    m_actions.append(QStringLiteral("turnOff"));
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
