#pragma once

#include <QString>

namespace tessel::menubar {

// The quick-entry model's names that other views read: the stored shortcut choice and its key
// symbols. Minimal for now: the parsing model itself comes with typed entry.
namespace TesselQuickEntryModel {
// "ctrl-opt-space", "ctrl-opt-cmd-space", "opt-cmd-n" or "off".
inline constexpr const char *hotkeyKey = "quickEntry.hotkey";
inline constexpr const char *defaultHotkey = "ctrl-opt-space";
// "⌃⌥Space", "⌃⌥⌘Space", "⌥⌘N"; empty for "off" and anything else.
[[nodiscard]] QString symbols(const QString &choice);
} // namespace TesselQuickEntryModel

} // namespace tessel::menubar
