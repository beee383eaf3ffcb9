#include "calendar/store/IcsZones.h"

namespace tessel::calendar {

std::shared_ptr<const IcsZone> IcsZones::find(const QString &tzid)
{
    if (!m_vcalendar) return nullptr;
    const auto seen = m_seen.constFind(tzid);
    if (seen != m_seen.cend()) return *seen;
    // Through the file's zone table: walking the calendar's components would move the iterator of a
    // caller that is walking its events.
    icaltimezone *own = icalcomponent_get_timezone(m_vcalendar, tzid.toUtf8().constData());
    const std::shared_ptr<const IcsZone> zone =
        own ? IcsZone::fromComponent(icaltimezone_get_component(own)) : nullptr;
    m_seen.insert(tzid, zone);
    return zone;
}

} // namespace tessel::calendar
