#pragma once

#include "calendar/model/CalendarRef.h"
#include "calendar/model/EventRecord.h"
#include "calendar/model/Occurrence.h"
#include "calendar/store/CalendarWriter.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace tessel::calendar {

class EventStore;

// The two answers to an optional event, written through the event store for this occurrence only:
// Add puts it on one of the person's own writable calendars as busy, without its optional marker;
// Not interested takes it off. Either deletes or moves the event only where the person may change it
// (`AddressSuggest::canWrite`: a writable calendar, no organizer but them, no other guest); anyone
// else's event is hidden on this computer instead. Each answer gives the sentence to show and an Undo
// that puts back exactly what was changed (the file as it was, while nobody changed it since; else a
// copy made from a snapshot). In the calendar writer's dry run nothing is written: a held write is
// logged and the sentence begins "Test run: ". Main thread.
class OptionalAnswers
{
public:
    static constexpr const char *noHomeText =
        "No calendar of yours can take it. Check Calendars in Settings.";
    static constexpr const char *onYourCalendar = "On your calendar: ";
    static constexpr const char *notInterested = "Not interested: ";

    // A value copy of an event: what a copy and a re-creation are made from.
    struct Snapshot
    {
        QString title;
        QDateTime start;
        QDateTime end;
        bool allDay = false;
        QString location;
        QString notes;
        QString url;
        std::optional<QString> zone;
        EventRecord::Availability availability = EventRecord::Availability::busy;
        bool transparent = false;
        QString calendarID;

        static Snapshot of(const EventRecord &event);
        // A new, unsaved event: on `on`, else the snapshot's calendar, else the default calendar for new
        // events; the title and availability given, else the snapshot's.
        [[nodiscard]] EventRecord
        make(const EventStore &store, const std::optional<CalendarRef> &on = {},
             const std::optional<QString> &title = {},
             const std::optional<EventRecord::Availability> &availability = {}) const;
    };

    // The sentence to show and its Undo (which never reports failure), or the failure.
    struct Answer
    {
        QString text;
        std::function<void()> undo;
        std::optional<CalendarWriter::Failure> failure;
        [[nodiscard]] bool ok() const { return !failure; }
    };

    // The own calendar an added event goes to: a writable calendar other than the event's own and not
    // titled "Optional": of the event's account the one named like the account or holding an "@", else
    // the default calendar for new events, else the first such calendar; none when there is none.
    [[nodiscard]] static std::optional<CalendarRef> home(const EventRecord &event, const EventStore &store);
    // `store` may be null: the dry run needs none, and without one any other answer is `gone`.
    [[nodiscard]] static Answer add(const Occurrence &occurrence, const std::optional<EventRecord> &event,
                                    EventStore *store);
    [[nodiscard]] static Answer pass(const Occurrence &occurrence, const std::optional<EventRecord> &event,
                                     EventStore *store);
};

} // namespace tessel::calendar
