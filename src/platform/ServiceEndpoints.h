#pragma once

#include <QString>

namespace tessel {

// The base address of every web service the program talks to. Each is a constant with one override
// from the environment, read here and nowhere else; tests point them at a fake server on 127.0.0.1.
// Answers carry no trailing slash.
namespace ServiceEndpoints {
// The product web service's own address, before any override.
inline constexpr const char *builtInWeb = "https://calendar.kestrano.com";
[[nodiscard]] QString web();        // TESSEL_WEB_URL: the product web service
[[nodiscard]] QString hub();        // TESSEL_HUB_URL: the account service
[[nodiscard]] QString feedback();   // TESSEL_FEEDBACK_URL: the feedback service
[[nodiscard]] QString ai();         // TESSEL_AI_URL: the AI gateway
[[nodiscard]] QString updateFeed(); // TESSEL_UPDATE_FEED_URL: the update feed
[[nodiscard]] QString weather();    // TESSEL_WEATHER_URL: the forecast provider
[[nodiscard]] QString places();     // TESSEL_PLACES_URL: the geocoding provider
} // namespace ServiceEndpoints

} // namespace tessel
