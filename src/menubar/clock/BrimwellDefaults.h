#pragma once

#include <QVariantMap>

#include <optional>

namespace tessel::menubar {

// Brimwell's user defaults, read and never written: the maker's other tray application keeps them in
// $XDG_CONFIG_HOME/brimwell/defaults.json, in the same typed JSON form as our own Defaults store.
// Read afresh at every call.
namespace BrimwellDefaults {
inline constexpr const char *bundle = "com.kestrano.brimwell";
// The file's path under the current XDG config folder.
[[nodiscard]] QString filePath();
// Every value of the domain, or none when the file is missing or is not a JSON object.
[[nodiscard]] std::optional<QVariantMap> read();
} // namespace BrimwellDefaults

} // namespace tessel::menubar
