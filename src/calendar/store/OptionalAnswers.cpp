/*
 * Carries out the user's answer to an optional event and hands back a sentence, an undo and, on
 * failure, the reason. `add` puts the event on the calendar `home` picks, by moving it or by
 * saving a busy copy; `pass` takes it off. Where the original may not be changed, it is hidden
 * instead. Both first check that the record still starts when the shown occurrence does, and both
 * note the event's fields and file text before writing, since undo restores the file from that
 * text and falls back on the fields when the file has changed since.
 */
#include "calendar/store/OptionalAnswers.h"

#include "calendar/assistant/AddressSuggest.h"
#include "calendar/rules/HiddenEvents.h"
#include "calendar/store/EventStore.h"
#include "calendar/understanding/OptionalEvents.h"

#include <QPointer>

namespace tessel::calendar {

namespace {
const QString optionalTestRun = QStringLiteral("Test run: ");

// An answer with no sentence and no undo, so a caller has nothing to offer for taking back.
OptionalAnswers::Answer optionalFailure(CalendarWriter::Failure::Kind kind, const QString &sentence)
{
    return {{}, {}, CalendarWriter::Failure{kind, sentence}};
}

OptionalAnswers::Answer optionalGone()
{
    return optionalFailure(CalendarWriter::Failure::Kind::gone,
                           QStringLiteral("This event changed in its calendar. Close it and open it again."));
}

// The log line for a held action: `what`, the event's id and its start, as in
// "optional-add|e7|1700000000". `what` brings its own closing bar.
QString optionalHeld(const char *what, const Occurrence &o)
{
    return QString::fromLatin1(what) + o.eventID + QLatin1Char('|') + QString::number(wholeT(o.start));
}

// Fails for a missing record or an invalid start. An event moved since it was drawn therefore
// fails as well, and the answer is not applied to a time the user did not see.
bool optionalStartMatches(const std::optional<EventRecord> &event, const Occurrence &o)
{
    return event && event->start.isValid() && wholeT(event->start) == wholeT(o.start) &&
           dateT(event->start) == dateT(o.start);
}

// A file an answer changed: its id, its bytes before and after (none: absent).
struct OptionalFileChange
{
    QString eventID;
    std::optional<QByteArray> before;
    std::optional<QByteArray> after;
    // Puts the file back while it is as the answer left it; false when it is not.
    bool undo(EventStore &store) const { return store.restoreFile(eventID, after, before).ok(); }
};

// Sets both fields that say whether the time is taken, so that they cannot disagree.
void optionalBusy(EventRecord &event)
{
    event.availability = EventRecord::Availability::busy;
    event.transparent = false;
}
} // namespace

// Copies plain fields only. Attendees, recurrence and the event's id are not kept, so an event
// made from a snapshot is a new one-off.
OptionalAnswers::Snapshot OptionalAnswers::Snapshot::of(const EventRecord &event)
{
    Snapshot s;
    s.title = event.title;
    s.start = event.start;
    s.end = event.end;
    s.allDay = event.isAllDay;
    s.location = event.location;
    s.notes = event.notes;
    s.url = event.url;
    s.zone = event.timeZoneID;
    s.availability = event.availability;
    s.transparent = event.transparent;
    s.calendarID = event.calendar.id;
    return s;
}

EventRecord
OptionalAnswers::Snapshot::make(const EventStore &store, const std::optional<CalendarRef> &on,
                                const std::optional<QString> &newTitle,
                                const std::optional<EventRecord::Availability> &newAvailability) const
{
    EventRecord event;
    event.title = newTitle.value_or(title);
    event.start = start;
    // An event read without an end lasts no time rather than none.
    event.end = end.isValid() ? end : start;
    event.isAllDay = allDay;
    event.location = location;
    event.notes = notes;
    event.url = url;
    event.timeZoneID = zone;
    event.availability = newAvailability.value_or(availability);
    // A new availability decides transparency too: free gives true, any other value false. Without
    // one, the remembered flag is kept.
    event.transparent = newAvailability ? *newAvailability == EventRecord::Availability::free : transparent;
    // The given calendar wins, then the one the event came from if the store still has it, then
    // the default. With none of these, the calendar is left unset for `save` to deal with.
    if (on)
        event.calendar = *on;
    else if (const std::optional<CalendarRef> own = store.calendar(calendarID))
        event.calendar = *own;
    else if (const std::optional<CalendarRef> fallback = store.defaultCalendarForNewEvents())
        event.calendar = *fallback;
    return event;
}

// Looks first for a calendar in the event's own account, then takes the default, then the first
// candidate in the store's order. Empty when nothing fits, which `add` reports as refused.
std::optional<CalendarRef> OptionalAnswers::home(const EventRecord &event, const EventStore &store)
{
    QList<CalendarRef> candidates;
    for (const CalendarRef &c : store.calendars()) {
        // Candidates are writable, are not the calendar the event is on, and are not themselves
        // calendars of optional events.
        if (!c.readOnly && c.id != event.calendar.id && !OptionalEvents::isOptionalCalendar(c.title))
            candidates.append(c);
    }
    const std::optional<CalendarRef> fallback = store.defaultCalendarForNewEvents();
    const auto isCandidate = [&candidates](const CalendarRef &c) {
        return std::any_of(candidates.cbegin(), candidates.cend(),
                           [&c](const CalendarRef &x) { return x.id == c.id; });
    };
    if (!event.calendar.id.isEmpty() && !event.calendar.sourceTitle.isEmpty()) {
        const QString account = event.calendar.sourceTitle;
        for (const CalendarRef &c : std::as_const(candidates)) {
            if (c.sourceTitle == account && (c.title == account || c.title.contains(QLatin1Char('@'))))
                return c;
        }
        if (fallback && isCandidate(*fallback)) return fallback;
    }
    // Outside the account search the default need not be a candidate, so an event already on the
    // default calendar can have that one as its home.
    if (fallback && !fallback->readOnly && !OptionalEvents::isOptionalCalendar(fallback->title))
        return fallback;
    if (!candidates.isEmpty()) return candidates.first();
    return std::nullopt;
}

OptionalAnswers::Answer OptionalAnswers::add(const Occurrence &o, const std::optional<EventRecord> &event,
                                             EventStore *events)
{
    const QString committed = OptionalEvents::committedTitle(o.title);
    // Comes before the check of store and record, so a dry run answers even without them. Nothing
    // is written; the action and its undo are only logged.
    if (CalendarWriter::dryRun()) {
        CalendarWriter::logHeld(optionalHeld("optional-add|", o));
        return {optionalTestRun + committed + QStringLiteral(" would go on your calendar"),
                [] { CalendarWriter::logHeld(QStringLiteral("undo-optional-add")); },
                {}};
    }
    if (!events || !optionalStartMatches(event, o)) return optionalGone();
    EventStore &store = *events;
    const std::optional<CalendarRef> target = home(*event, store);
    if (!target)
        return optionalFailure(CalendarWriter::Failure::Kind::refused, QString::fromLatin1(noHomeText));
    // Everything undo needs is read here, before the first write; after the save or removal, the
    // old text could no longer be had.
    const Snapshot snapshot = Snapshot::of(*event);
    const CalendarRef former = event->calendar;
    const bool mayChange = AddressSuggest::canWrite(event);
    const QString sentence = QString::fromLatin1(onYourCalendar) + committed;
    const std::optional<QByteArray> originalText = store.fileText(event->eventID);

    // Move in place: the person's own one-off event on a calendar of home's account.
    const bool series = event->hasRecurrence || event->isDetached;
    if (mayChange && !series && former.sourceTitle == target->sourceTitle) {
        // Starts from the full record, so what a snapshot leaves out, such as attendees, moves
        // along.
        EventRecord moved = *event;
        moved.calendar = *target;
        moved.title = committed;
        optionalBusy(moved);
        const EventStore::Result saved = store.save(moved, EventStore::Span::thisEvent);
        if (!saved.ok()) return optionalFailure(CalendarWriter::Failure::Kind::refused, saved.message);
        // The text is read back after the save, because undo removes the file only while it still
        // holds exactly this. The id comes from the result, as it may differ from the old one.
        const OptionalFileChange added{saved.eventID, std::nullopt, store.fileText(saved.eventID)};
        const OptionalFileChange left{event->eventID, originalText, std::nullopt};
        return {sentence,
                [held = QPointer<EventStore>(&store), added, left, former, snapshot] {
                    // Undo may run long after the answer; the `QPointer` turns null if the store
                    // has been destroyed by then.
                    if (!held) return;
                    EventStore &store = *held;
                    // The new file goes first. If it has changed since, the `&&` leaves the old
                    // one away, as bringing it back would show the event twice.
                    if (added.undo(store) && left.undo(store)) return;
                    // The moved event was edited in the meantime: take it as it stands now and put
                    // back just the calendar, title and availability, so the later edits survive.
                    std::optional<EventRecord> now = store.event(added.eventID);
                    if (!now) return;
                    now->calendar = former;
                    now->title = snapshot.title;
                    now->availability = snapshot.availability;
                    now->transparent = snapshot.transparent;
                    (void)store.save(*now, EventStore::Span::thisEvent);
                },
                {}};
    }

    // Copy: a busy copy on home; the original goes only where the person may change it, else it hides.
    const EventRecord copy = snapshot.make(store, *target, committed, EventRecord::Availability::busy);
    // The copy is saved before the original is touched, so a failed save leaves the calendar as it
    // was.
    const EventStore::Result saved = store.save(copy, EventStore::Span::thisEvent, event->eventID);
    if (!saved.ok()) return optionalFailure(CalendarWriter::Failure::Kind::refused, saved.message);
    const OptionalFileChange added{saved.eventID, std::nullopt, store.fileText(saved.eventID)};
    bool removed = false;
    std::optional<OptionalFileChange> left;
    if (mayChange) {
        removed = store.remove(*event, EventStore::Span::thisEvent).ok();
        // The text after removal is read again rather than taken as absent, since a series' file
        // can remain with its other occurrences.
        if (removed) left = OptionalFileChange{event->eventID, originalText, store.fileText(event->eventID)};
    }
    // Covers both a calendar the user may not change and a removal that failed; either way the
    // original would otherwise show beside the copy.
    if (!removed) HiddenEvents::hide(o.eventID, o.title);
    const QString hiddenID = o.eventID;
    return {sentence,
            [held = QPointer<EventStore>(&store), added, left, removed, snapshot, hiddenID] {
                // Showing the event again needs no store, so it comes before the check for one.
                if (!removed) HiddenEvents::show(hiddenID);
                if (!held) return;
                EventStore &store = *held;
                // A copy changed since no longer matches its saved text, so it is removed as an
                // event instead.
                if (!added.undo(store)) {
                    if (const std::optional<EventRecord> now = store.event(added.eventID))
                        (void)store.remove(*now, EventStore::Span::thisEvent);
                }
                if (!removed) return;
                // If the file cannot be put back exactly, the event is saved anew from the
                // snapshot, on its old calendar where that still exists.
                if (left && left->undo(store)) return;
                (void)store.save(snapshot.make(store), EventStore::Span::thisEvent);
            },
            {}};
}

OptionalAnswers::Answer OptionalAnswers::pass(const Occurrence &o, const std::optional<EventRecord> &event,
                                              EventStore *events)
{
    if (CalendarWriter::dryRun()) {
        CalendarWriter::logHeld(optionalHeld("optional-pass|", o));
        return {optionalTestRun + o.title + QStringLiteral(" would come off your calendar"),
                [] { CalendarWriter::logHeld(QStringLiteral("undo-optional-pass")); },
                {}};
    }
    if (!events || !optionalStartMatches(event, o)) return optionalGone();
    EventStore &store = *events;
    const QString sentence = QString::fromLatin1(notInterested) + o.title;
    // Here a failed removal is reported and nothing is hidden, unlike in `add`, where the copy is
    // already saved by then.
    if (AddressSuggest::canWrite(event)) {
        const Snapshot snapshot = Snapshot::of(*event);
        const std::optional<QByteArray> originalText = store.fileText(event->eventID);
        const EventStore::Result removed = store.remove(*event, EventStore::Span::thisEvent);
        if (!removed.ok()) return optionalFailure(CalendarWriter::Failure::Kind::refused, removed.message);
        const OptionalFileChange left{event->eventID, originalText, store.fileText(event->eventID)};
        return {sentence,
                [held = QPointer<EventStore>(&store), left, snapshot] {
                    if (!held) return;
                    EventStore &store = *held;
                    if (left.undo(store)) return;
                    (void)store.save(snapshot.make(store), EventStore::Span::thisEvent);
                },
                {}};
    }
    HiddenEvents::hide(o.eventID, o.title);
    // The undo holds its own copy of the id, as `o` may be gone when it runs.
    const QString hiddenID = o.eventID;
    return {sentence, [hiddenID] { HiddenEvents::show(hiddenID); }, {}};
}

} // namespace tessel::calendar
