#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tessel::calendar {

// What the desktop itself does with the sets' modifier and a digit (Alt+1 … Alt+9), so the set menu
// can warn that such a key never reaches the window. The desktop's bindings are turned into hot-key
// records: a map from an identifier to {"enabled": bool, "value": {"parameters": [character, key code,
// modifier mask]}}, the key code from `digitKeyCodes` and the mask `controlOnly` for the modifier
// alone. GNOME's keybinding schemas are read in process through GIO, KDE's "kglobalshortcutsrc" as
// a file; any other desktop holds none. Nothing is cached. Main thread.
namespace SystemHotkeys {

// Digit key codes (the standard layout's numbering) to their digit; no entry for 0.
[[nodiscard]] const QHash<int, int> &digitKeyCodes();
// The modifier mask of the sets' modifier alone.
inline constexpr int controlOnly = 262144;

// The digits whose modifier+digit combination the records use; none counts as no records.
[[nodiscard]] QSet<int> takenControlDigits(const std::optional<QVariantMap> &records);
// The same over the desktop's live bindings, read at each call.
[[nodiscard]] QSet<int> takenControlDigits();
// The desktop's bindings as hot-key records; none where the desktop keeps none we can read.
[[nodiscard]] std::optional<QVariantMap> liveRecords();
// The records of one KDE "kglobalshortcutsrc" text (its active shortcuts of Alt and a digit).
[[nodiscard]] QVariantMap kdeRecords(const QString &text);
// A record for one accelerator in GNOME's form ("<Alt>2"), none unless it is a digit key.
[[nodiscard]] std::optional<QVariantMap> gnomeRecord(const QString &accelerator);

// Opens the desktop's keyboard shortcut settings: "gnome-control-center keyboard" or
// "systemsettings kcm_keys", whichever is on PATH; nothing when neither is.
void openKeyboardShortcuts();

// What a test puts in place of the live records and of starting a program (program, arguments).
void setRecordsForTests(std::optional<std::optional<QVariantMap>> records);
void setStarterForTests(std::function<void(const QString &, const QStringList &)> starter);

} // namespace SystemHotkeys

} // namespace tessel::calendar
