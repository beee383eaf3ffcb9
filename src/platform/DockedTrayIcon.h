#pragma once

namespace tessel {

// Keeps Qt's XEmbed tray icon in its tray when that tray announces itself again. Qt makes the icon's
// window anew at every announcement of a tray (the MANAGER message a tray host sends on the root
// window when it takes the tray), even one by the tray the icon already sits in; a click that comes
// as the old window goes, or before the new one is embedded, reaches no window of the process and is
// lost. A tray host that announces itself late does so just after the icon docked; one that took
// over from another host, after Qt already made the icon in it. So an announcement does not reach
// Qt while every icon window of the process shows embedded by the announcing tray's program: the
// icon stays. Otherwise (an icon still waiting to be embedded, or in a tray another program keeps)
// Qt makes the icon anew for the announcing tray, as it would. Main thread, after the application
// object; installed once and kept for the process. Off X11 it does nothing.
namespace DockedTrayIcon {

void install();

} // namespace DockedTrayIcon

} // namespace tessel
