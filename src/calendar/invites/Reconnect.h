#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace tessel::calendar {

// Reconnecting a calendar account happens on a page of the product's web service. `Reconnect` gives
// the address to open, preferring a signed-in hand-off address that the service issues against the
// window's session, and turns the page's return address into the sentence the window shows.
// Main thread.
namespace Reconnect {
inline constexpr const char *scheme = "tesselcalendar";
inline constexpr int handoffTimeoutMs = 8000;

inline constexpr const char *connectedSentence = "Account connected. Your calendars are catching up.";
inline constexpr const char *scopeSentence =
    "Google did not share calendar access. Try again and allow both calendar boxes.";
inline constexpr const char *fullSentence = "This calendar has as many Google accounts as it can hold.";
inline constexpr const char *unfinishedSentence = "Sign-in did not finish. Try Reconnect again.";

// The plain reconnect page: the web service's "native/open?to=reconnect".
[[nodiscard]] QUrl page();
// The address to open: a hand-off address on the web service itself (same scheme and host), else the
// plain page. A test run answers the page and sends nothing. `done` always runs, once.
void startURL(bool testRun, std::function<void(const QUrl &)> done);
// The sentence for the page's return address.
[[nodiscard]] QString outcome(const QUrl &returned);
} // namespace Reconnect

} // namespace tessel::calendar
