#include "calendar/store/IcsZones.h"

#include "calendar/store/IcsSteps.h"

#include <QMutex>

#include <algorithm>

namespace tessel::calendar {

namespace {
// Zones worked out from the same VTIMEZONE text, shared by every file that carries it (a server
// writes the same one into each of its files): working one out walks its rules for centuries.
constexpr qsizetype zonesSharedMax = 64;

struct ZoneWorked
{
    std::shared_ptr<const IcsZone> zone;
    qint64 steps = 0; // what working it out took
};

struct ZonesShared
{
    QMutex lock;
    QHash<QByteArray, ZoneWorked> byText;
};

ZonesShared &zonesShared()
{
    static ZonesShared shared;
    return shared;
}
} // namespace

IcsZones::IcsZones(icalcomponent *vcalendar, qint64 readLimit, const std::atomic<bool> *cancel)
    : m_vcalendar(vcalendar), m_cancel(cancel),
      m_limit(readLimit > 0 ? std::min(readLimit, fileSteps) : fileSteps),
      m_readBound(readLimit > 0 && readLimit < fileSteps)
{
}

std::shared_ptr<const IcsZone> IcsZones::find(const QString &tzid)
{
    if (!m_vcalendar) return nullptr;
    const auto seen = m_seen.constFind(tzid);
    if (seen != m_seen.cend()) return *seen;
    // Through the file's zone table: walking the calendar's components would move the iterator of a
    // caller that is walking its events.
    icaltimezone *own = icalcomponent_get_timezone(m_vcalendar, tzid.toUtf8().constData());
    const std::shared_ptr<const IcsZone> zone = own ? made(icaltimezone_get_component(own)) : nullptr;
    m_seen.insert(tzid, zone);
    return zone;
}

std::shared_ptr<const IcsZone> IcsZones::made(icalcomponent *vtimezone)
{
    if (!vtimezone) return nullptr;
    const qint64 left = std::max<qint64>(m_limit - m_taken, 0);
    QByteArray text;
    if (char *written = icalcomponent_as_ical_string_r(vtimezone)) {
        text = written;
        icalmemory_free_buffer(written);
    }
    ZonesShared &shared = zonesShared();
    if (!text.isEmpty()) {
        QMutexLocker lock(&shared.lock);
        // Taken only where working it out here would have ended too.
        if (const auto found = shared.byText.constFind(text);
            found != shared.byText.cend() && found->steps <= left) {
            m_taken += found->steps;
            return found->zone;
        }
    }
    IcsSteps steps(left, m_cancel);
    std::shared_ptr<const IcsZone> zone = IcsZone::fromComponent(vtimezone, steps);
    m_taken += steps.taken();
    if (steps.overLimit()) {
        m_spent = true;
        if (!m_readBound) ++m_cut;
    }
    // A zone left short, by the bound or the application's end, is this file's alone.
    if (steps.spent() || text.isEmpty()) return zone;
    QMutexLocker lock(&shared.lock);
    if (shared.byText.size() >= zonesSharedMax) shared.byText.clear();
    shared.byText.insert(text, ZoneWorked{zone, steps.taken()});
    return zone;
}

} // namespace tessel::calendar
