#pragma once

namespace tessel {

// Keeps Qt's XEmbed tray icon in its tray when that tray announces itself again. Qt makes the icon's
// window anew at every announcement of a tray (the MANAGER message a tray host sends on the root
// window when it takes the tray), the tray the icon already sits in too; a click that comes as the
// old window goes, or before the new one is embedded, reaches no window of the process and is lost.
// A tray host that announces itself late does so just after the icon docked. So an announcement
// naming the tray the icon was made for never reaches Qt while an icon window of the process shows:
// the icon stays, and one the tray has not embedded yet asks it to dock once more. An announcement
// naming another tray reaches Qt, which makes the icon there. Main thread, after the application
// object; installed once and kept for the process. Off X11 it does nothing.
namespace DockedTrayIcon {

void install();

} // namespace DockedTrayIcon

} // namespace tessel
