#pragma once

#include <optional>

namespace tessel {

// Whether the person asked the desktop for less motion: the desktop's "enable-animations" setting
// (org.gnome.desktop.interface, read through gsettings once per process) turned off. Off when the
// desktop has no such setting. Main thread.
namespace MotionPreference {
[[nodiscard]] bool reduceMotion();
// Holds an answer in place of the desktop's (tests, screenshots); an empty value brings it back.
void setOverrideForTests(std::optional<bool> reduce);
} // namespace MotionPreference

} // namespace tessel
