#pragma once

namespace tessel::menubar {

// Configures the account client for this application at launch.
// Minimal door until the account feed is built: configures the account kit and records it.
namespace AccountDoor {
void configure();
[[nodiscard]] bool configured();
} // namespace AccountDoor

} // namespace tessel::menubar
