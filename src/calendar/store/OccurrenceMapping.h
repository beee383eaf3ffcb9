#pragma once

#include "calendar/model/EventRecord.h"
#include "calendar/model/Occurrence.h"
#include "calendar/rules/AttendanceLayers.h"

#include <QList>

namespace tessel::calendar {

// The mapping of event-store records to the occurrences the calendar window shows: identifiers,
// titles, colours, people and the search text of each, and the attendance layer the classifier
// reads for the whole fetch at once. Holds no state apart from the mapping seam it reads, so the
// fetch worker calls it as freely as the main thread; the calendar store's face hands its statics
// on to these.
class OccurrenceMapping
{
public:
    [[nodiscard]] static Occurrence occurrence(const EventRecord &event);
    // The id `occurrence(event)` gives, without mapping the rest.
    [[nodiscard]] static QString occurrenceID(const EventRecord &event);
    // Every event mapped, with the layers read together so copies on other calendars are known.
    [[nodiscard]] static QList<Occurrence> layered(const QList<EventRecord> &events);
    // The user as the events name them: a full name and up to three addresses.
    [[nodiscard]] static AttendanceLayers::Owner layerOwner(const QList<EventRecord> &events);
    [[nodiscard]] static AttendanceLayers::Input layerInput(const EventRecord &event,
                                                            const Occurrence &occurrence);
    // Points the mapping at the calendar colours, the classifier and the user's layer overrides,
    // once for the process.
    static void installSeam();

private:
    [[nodiscard]] static QString occurrenceID(const EventRecord &event, const QDateTime &start);
};

} // namespace tessel::calendar
