/*
 * Answers the service's name with fixed text, without asking the network.
 */
#include "platform/WeatherProvider.h"

namespace tessel {

WeatherProvider &WeatherProvider::shared()
{
    static WeatherProvider provider;
    return provider;
}

QString WeatherProvider::name() const
{
    return QStringLiteral("Open-Meteo");
}

} // namespace tessel
