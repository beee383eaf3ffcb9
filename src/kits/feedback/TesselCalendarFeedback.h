#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tessel {

// The application's one door to the feedback hub: it configures the hub at launch, hands it the
// account token source and opens the composer. Each call writes its line to the call log. Main thread.
namespace TesselCalendarFeedback {
using TokenSource = std::function<void(std::function<void(std::optional<QString>)> answer)>;

// In order: the application key "tesselcalendar", the build's ingest key, snapshots attached by
// default, the screenshot offer (which refreshes the rewards copy), success tracking, the failure
// records; then the outbox drops reports older than seven days and posts the rest once, off the
// main thread.
void start();
// Replaces the source the hub asks for the account's bearer token whenever it sends, and makes it
// the hub's `accountToken`.
void setAccountToken(TokenSource source);
// Asks the stored source; answers none at once when there is no source.
void askToken(std::function<void(std::optional<QString>)> answer);
// The composer window for an idea with a picture of the active window (none without one); an open
// composer is only brought forward.
void open();
} // namespace TesselCalendarFeedback

} // namespace tessel
