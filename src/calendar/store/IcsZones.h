#pragma once

#include "calendar/store/IcsZone.h"

#include <QHash>
#include <QString>

#include <libical/ical.h>
#include <memory>

namespace tessel::calendar {

// The zones one file's VTIMEZONE components define, each worked out on first use and kept while the
// file is read, so a calendar export of thousands of events in its own zone reads it once; a zone
// of the same text as one another file carried is taken from that file (process-wide, locked).
// Lives on the stack of one parse or edit, on that call's thread.
class IcsZones
{
public:
    explicit IcsZones(icalcomponent *vcalendar) : m_vcalendar(vcalendar) {}

    [[nodiscard]] icalcomponent *vcalendar() const { return m_vcalendar; }
    // The zone of the file's VTIMEZONE with this TZID; null when the file has none.
    [[nodiscard]] std::shared_ptr<const IcsZone> find(const QString &tzid);

private:
    icalcomponent *m_vcalendar;
    QHash<QString, std::shared_ptr<const IcsZone>> m_seen;
};

} // namespace tessel::calendar
