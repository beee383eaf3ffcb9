#pragma once

#include <QString>

namespace tessel {

// The XDG folders the program keeps its files in. Read from the environment at each call, so tests
// that point HOME and the XDG variables at a temporary folder see their own tree.
namespace Paths {
[[nodiscard]] QString home();
[[nodiscard]] QString configHome(); // $XDG_CONFIG_HOME, else ~/.config
[[nodiscard]] QString dataHome();   // $XDG_DATA_HOME, else ~/.local/share
[[nodiscard]] QString stateHome();  // $XDG_STATE_HOME, else ~/.local/state
[[nodiscard]] QString cacheHome();  // $XDG_CACHE_HOME, else ~/.cache

// The program's own folder in each ("tessel-calendar"), created on first use.
[[nodiscard]] QString configDir();
[[nodiscard]] QString dataDir();
[[nodiscard]] QString stateDir();
[[nodiscard]] QString cacheDir();

inline constexpr const char *appFolderName = "tessel-calendar";
} // namespace Paths

} // namespace tessel
