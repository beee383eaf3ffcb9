/*
 * Makes the desktop's centre on first use and never destroys it afterwards.
 */
#include "platform/NotificationCenter.h"

#include "platform/DesktopNotificationCenter.h"

namespace tessel {

NotificationCenter &NotificationCenter::current()
{
    static auto *centre = new DesktopNotificationCenter();
    return *centre;
}

} // namespace tessel
