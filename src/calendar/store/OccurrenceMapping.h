#pragma once

#include "calendar/model/EventRecord.h"
#include "calendar/model/Occurrence.h"
#include "calendar/rules/AttendanceLayers.h"
#include "calendar/store/RecordList.h"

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
    // The same occurrence; with `like`, the occurrence of a record whose texts are `event`'s (see
    // `sameTexts`), it shares that one's search text and people instead of making its own.
    [[nodiscard]] static Occurrence occurrence(const EventRecord &event, const Occurrence *like);
    // Whether two records have the same title, place, notes, calendar title and people: what an
    // occurrence's search text and people are made of.
    [[nodiscard]] static bool sameTexts(const EventRecord &a, const EventRecord &b);
    // The id `occurrence(event)` gives, without mapping the rest.
    [[nodiscard]] static QString occurrenceID(const EventRecord &event);
    // Every event mapped, with the layers read together so copies on other calendars are known.
    [[nodiscard]] static QList<Occurrence> layered(const QList<EventRecord> &events);
    // The user as the events name them: a full name and up to three addresses.
    [[nodiscard]] static AttendanceLayers::Owner layerOwner(const QList<EventRecord> &events);
    [[nodiscard]] static AttendanceLayers::Owner layerOwner(const RecordList &events);
    [[nodiscard]] static AttendanceLayers::Input layerInput(const EventRecord &event,
                                                            const Occurrence &occurrence);
    // What the classifier reads of an event beyond its occurrence: kept in place of a whole input by
    // whoever keeps the occurrence, and made into the input again with it.
    struct LayerExtras
    {
        QString seriesID;
        QString notes;
        AttendanceLayers::Answer answer = AttendanceLayers::Answer::none;
        bool organizerIsMe = false;
        bool hasMeetingLink = false;
    };
    [[nodiscard]] static LayerExtras layerExtras(const EventRecord &event, const Occurrence &occurrence);
    // The same input `layerInput` gives for the event behind `occurrence`, from its extras.
    [[nodiscard]] static AttendanceLayers::Input layerInput(const Occurrence &occurrence,
                                                            const LayerExtras &extras);
    // Points the mapping at the calendar colours, the classifier and the user's layer overrides,
    // once for the process.
    static void installSeam();

private:
    [[nodiscard]] static QString occurrenceID(const EventRecord &event, const QDateTime &start);
};

} // namespace tessel::calendar
