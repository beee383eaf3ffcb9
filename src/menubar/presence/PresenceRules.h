#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace tessel::menubar {

// Where the application shows itself: in the tray (a taskbar entry only while one of its windows is
// open), or always in the taskbar with no tray icon.
enum class PresenceChoice { menuBar = 0, dockOnly = 1 };

namespace PresenceChoices {
[[nodiscard]] QString title(PresenceChoice choice);
[[nodiscard]] bool showsMenuBar(PresenceChoice choice);
[[nodiscard]] bool showsDock(PresenceChoice choice);
// 0 and 1 give their choice; any other number none.
[[nodiscard]] std::optional<PresenceChoice> fromTag(qint64 raw);
inline constexpr PresenceChoice all[] = {PresenceChoice::menuBar, PresenceChoice::dockOnly};
} // namespace PresenceChoices

// The presence's constants and pure rules.
namespace PresenceRules {
inline constexpr const char *key = "appPresence";
inline constexpr const char *migratedKey = "appPresenceDockDefault20261018";
inline constexpr const char *hasLaunchedKey = "appPresenceHasLaunched";
inline constexpr double loginRaceSeconds = 30.0;

// The stored choice counts only after this installation received the current default (the mark);
// the mark is written when it was missing.
struct Resolved
{
    PresenceChoice choice;
    bool writeMarker;
    bool operator==(const Resolved &) const = default;
};
[[nodiscard]] Resolved resolve(std::optional<qint64> stored, bool migrated);
// A taskbar entry is wanted for Dock only, or while a window is visible.
[[nodiscard]] bool wantsRegular(PresenceChoice choice, int visibleWindows);
// A reopen is taken once the login race is over, or at once when a person is there.
[[nodiscard]] bool acceptsReopen(double processAge, bool isActive);
} // namespace PresenceRules

} // namespace tessel::menubar
