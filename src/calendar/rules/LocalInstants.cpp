#include "calendar/rules/LocalInstants.h"

namespace tessel::calendar {

void LocalInstants::follow(const QTimeZone &zone)
{
    if (zone.id() == m_zone) return;
    m_zone = zone.id();
    m_byWall.clear();
}

qint64 LocalInstants::msecs(const QDateTime &date)
{
    if (date.timeSpec() != Qt::LocalTime || !date.isValid()) return date.toMSecsSinceEpoch();
    // Its date and time are read as they are kept, without asking the C library.
    const qint64 wall = QDateTime(date.date(), date.time(), Qt::UTC).toMSecsSinceEpoch();
    const auto kept = m_byWall.constFind(wall);
    if (kept != m_byWall.cend()) return *kept;
    if (m_byWall.size() >= keptLimit) m_byWall.clear();
    const qint64 instant = date.toMSecsSinceEpoch();
    m_byWall.insert(wall, instant);
    return instant;
}

} // namespace tessel::calendar
