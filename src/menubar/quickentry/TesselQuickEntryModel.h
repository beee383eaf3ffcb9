#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace tessel::menubar {

// The quick-entry model's names that other views read: the stored shortcut choice and its key
// symbols. Minimal for now: the parsing model itself comes with typed entry.
namespace TesselQuickEntryModel {
// "ctrl-opt-space", "ctrl-opt-cmd-space", "opt-cmd-n" or "off".
inline constexpr const char *hotkeyKey = "quickEntry.hotkey";
inline constexpr const char *defaultHotkey = "ctrl-opt-space";
// Where the shortcut's registration writes its outcome: "ready", "off", or a text beginning "taken".
inline constexpr const char *statusKey = "quickEntry.status";
// The shortcut choices in order, as (stored value, label): the three chords as this desktop names
// them, then "Off".
[[nodiscard]] const QList<QPair<QString, QString>> &choices();
// The keys the global grab takes, in the settings' form: "Ctrl+Alt+Space", "Ctrl+Alt+Shift+Space",
// "Ctrl+Alt+N" (chords desktops leave free); empty for "off" and anything else.
[[nodiscard]] QString symbols(const QString &choice);
} // namespace TesselQuickEntryModel

} // namespace tessel::menubar
