#pragma once

#include <QString>

namespace tessel {

// Facts about the machine the program runs on, for texts and wire fields.
namespace Platform {
// Every text that would say "this Mac" says "this computer".
inline constexpr const char *deviceWord = "computer";
// Wire fields that name the platform ("platform", "X-Platform", "os").
inline constexpr const char *wirePlatform = "linux";
// The OS name and version from /etc/os-release ("Debian GNU/Linux 12 (bookworm)"), else the kernel's.
[[nodiscard]] QString osName();
[[nodiscard]] QString osVersion();
// "<name> <version>" in one line, for diagnostics and reports.
[[nodiscard]] QString osLine();
} // namespace Platform

} // namespace tessel
