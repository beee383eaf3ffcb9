#pragma once

#include <QUrl>

namespace tessel::menubar {

// The two web addresses of the menu bar face: the product web service's origin, against which every
// path of its API is resolved, and the account hub's web hand-off endpoint. Both come from the one
// configuration point of service addresses (TESSEL_WEB_URL, TESSEL_HUB_URL), so tests point them at
// fake servers.
namespace CalendarOrigin {
// Scheme and host (and port), no path, no trailing slash.
[[nodiscard]] QUrl base();
// The hub's origin with the path "/native/web-handoff".
[[nodiscard]] QUrl hub();
} // namespace CalendarOrigin

} // namespace tessel::menubar
