#include "calendar/store/IcsZones.h"

#include <QMutex>

namespace tessel::calendar {

namespace {
// Zones worked out from the same VTIMEZONE text, shared by every file that carries it (a server
// writes the same one into each of its files): working one out walks its rules for centuries.
constexpr qsizetype zonesSharedMax = 64;

struct ZonesShared
{
    QMutex lock;
    QHash<QByteArray, std::shared_ptr<const IcsZone>> byText;
};

ZonesShared &zonesShared()
{
    static ZonesShared shared;
    return shared;
}

std::shared_ptr<const IcsZone> zonesOf(icalcomponent *vtimezone)
{
    if (!vtimezone) return nullptr;
    char *written = icalcomponent_as_ical_string_r(vtimezone);
    if (!written) return IcsZone::fromComponent(vtimezone);
    const QByteArray text(written);
    icalmemory_free_buffer(written);
    ZonesShared &shared = zonesShared();
    {
        QMutexLocker lock(&shared.lock);
        if (const auto found = shared.byText.constFind(text); found != shared.byText.cend()) return *found;
    }
    std::shared_ptr<const IcsZone> zone = IcsZone::fromComponent(vtimezone);
    QMutexLocker lock(&shared.lock);
    if (shared.byText.size() >= zonesSharedMax) shared.byText.clear();
    shared.byText.insert(text, zone);
    return zone;
}
} // namespace

std::shared_ptr<const IcsZone> IcsZones::find(const QString &tzid)
{
    if (!m_vcalendar) return nullptr;
    const auto seen = m_seen.constFind(tzid);
    if (seen != m_seen.cend()) return *seen;
    // Through the file's zone table: walking the calendar's components would move the iterator of a
    // caller that is walking its events.
    icaltimezone *own = icalcomponent_get_timezone(m_vcalendar, tzid.toUtf8().constData());
    const std::shared_ptr<const IcsZone> zone = own ? zonesOf(icaltimezone_get_component(own)) : nullptr;
    m_seen.insert(tzid, zone);
    return zone;
}

} // namespace tessel::calendar
