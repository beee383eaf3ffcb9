#pragma once

#include <optional>

namespace tessel {

// Whether the person asked the desktop for less motion: the desktop's "enable-animations" setting
// (org.gnome.desktop.interface) turned off. Read once per process through gsettings on a worker
// thread; off until that answer comes, and off when the desktop has no such setting. Any thread.
namespace MotionPreference {
[[nodiscard]] bool reduceMotion();
// Starts the read at launch, so that the first animation finds the answer.
void prepareInBackground();
// Holds an answer in place of the desktop's (tests, screenshots); an empty value brings it back.
void setOverrideForTests(std::optional<bool> reduce);
} // namespace MotionPreference

} // namespace tessel
