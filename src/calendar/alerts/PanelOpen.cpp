/*
 * Passes a meeting's title and start to the router's hand-over, which signals listeners.
 */
#include "calendar/alerts/PanelOpen.h"

#include "calendar/alerts/NotificationRouter.h"

namespace tessel::calendar::PanelOpen {

void event(const QString &title, const QDateTime &start)
{
    NotificationRouter::open(title, start);
}

} // namespace tessel::calendar::PanelOpen
