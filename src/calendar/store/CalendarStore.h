#pragma once

#include "calendar/store/AttendanceLayers.h"
#include "calendar/store/EventRecord.h"
#include "calendar/store/Occurrence.h"

#include <QObject>

namespace tessel::calendar {

// The calendar window's model over the event store. Minimal for now: the mapping of event-store
// records to occurrences, which the store's fetch runs on its worker thread and event detail runs
// on the main thread; every mapping function is static, keeps no state and runs on any thread.
class CalendarStore : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // One record to its occurrence (layer left at `going`).
    [[nodiscard]] static Occurrence occurrence(const EventRecord &event);
    // A whole fetch mapped and given its attendance layers, one occurrence per record in order.
    [[nodiscard]] static QList<Occurrence> layered(const QList<EventRecord> &events);
    // The user as the fetch tells: a full name and the addresses of participants marked as the user.
    [[nodiscard]] static AttendanceLayers::Owner layerOwner(const QList<EventRecord> &events);
    // The classifier's input for one record and its occurrence, with `alsoOn` empty.
    [[nodiscard]] static AttendanceLayers::Input layerInput(const EventRecord &event,
                                                            const Occurrence &occurrence);
};

} // namespace tessel::calendar
