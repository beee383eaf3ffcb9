/*
 * Answers each service's base address by trying an environment variable first and a built-in
 * constant second. Nothing is cached: each call reads the environment again.
 */
#include "platform/ServiceEndpoints.h"

namespace tessel::ServiceEndpoints {

namespace {
QString endpoint(const char *variable, const char *fallback)
{
    QString value = qEnvironmentVariable(variable);
    // A variable set to nothing counts as unset. The slashes are trimmed afterwards, from the
    // fallback too, and a value ending in "//" loses both.
    if (value.isEmpty()) value = QString::fromLatin1(fallback);
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}
} // namespace

QString web()
{
    return endpoint("TESSEL_WEB_URL", builtInWeb);
}
QString hub()
{
    return endpoint("TESSEL_HUB_URL", "https://account.kestrano.com");
}
QString feedback()
{
    return endpoint("TESSEL_FEEDBACK_URL", "https://feedback.kestrano.com");
}
QString ai()
{
    return endpoint("TESSEL_AI_URL", "https://ai.kestrano.com");
}
QString updateFeed()
{
    return endpoint("TESSEL_UPDATE_FEED_URL", "https://updates.kestrano.com");
}
QString weather()
{
    return endpoint("TESSEL_WEATHER_URL", "https://api.open-meteo.com");
}
QString places()
{
    return endpoint("TESSEL_PLACES_URL", "https://nominatim.openstreetmap.org");
}

} // namespace tessel::ServiceEndpoints
