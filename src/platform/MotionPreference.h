#pragma once

namespace tessel {

// Whether the person asked the desktop for less motion: the desktop's "enable-animations" setting
// (org.gnome.desktop.interface, read through gsettings once per process) turned off. Off when the
// desktop has no such setting. Main thread.
namespace MotionPreference {
[[nodiscard]] bool reduceMotion();
} // namespace MotionPreference

} // namespace tessel
