#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tessel {

// The application's start of the feedback hub. Minimal for now: it keeps the account token source,
// switches success tracking on and starts the failure records, and writes each call to the call log.
namespace TesselCalendarFeedback {
using TokenSource = std::function<void(std::function<void(std::optional<QString>)> answer)>;

void start();
// Replaces the source the hub asks for the account's bearer token whenever it sends, and makes it
// the hub's `accountToken`.
void setAccountToken(TokenSource source);
// Asks the stored source; answers none at once when there is no source.
void askToken(std::function<void(std::optional<QString>)> answer);
void open();
} // namespace TesselCalendarFeedback

} // namespace tessel
