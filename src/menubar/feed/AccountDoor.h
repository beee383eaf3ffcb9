#pragma once

namespace tessel::menubar {

// Configures the account client for this application at launch.
// Minimal door until the account feed is built: records that it was configured.
namespace AccountDoor {
void configure();
[[nodiscard]] bool configured();
} // namespace AccountDoor

} // namespace tessel::menubar
