/*
 * Turns the configured service addresses into URLs afresh on each call and keeps no copy.
 */
#include "menubar/feed/CalendarOrigin.h"

#include "platform/ServiceEndpoints.h"

namespace tessel::menubar::CalendarOrigin {

QUrl base()
{
    return QUrl(ServiceEndpoints::web());
}

QUrl hub()
{
    return QUrl(ServiceEndpoints::hub() + QStringLiteral("/native/web-handoff"));
}

} // namespace tessel::menubar::CalendarOrigin
