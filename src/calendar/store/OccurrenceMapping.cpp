/*
 * Maps records to occurrences one at a time, then reads attendance layers over the whole list,
 * because a layer can depend on copies in other calendars. `layered` runs the full path:
 * occurrences, the owner named by all records, one classifier input per record, the titles of
 * calendars holding copies, and a single `readAll` whose answers are written back. Records,
 * occurrences, inputs and readings are matched by position, so none of these lists may be filtered
 * or reordered on the way. The classifier is reached through the `MappingSeam` that `installSeam`
 * sets.
 */
#include "calendar/store/OccurrenceMapping.h"

#include "calendar/look/CalendarColors.h"
#include "calendar/rules/CombineIdentical.h"
#include "calendar/rules/LayerOverrides.h"
#include "calendar/store/MappingSeam.h"
#include "platform/Clock.h"
#include "platform/ProcessEnd.h"

#include <QHash>
#include <QSet>

#include <mutex>

namespace tessel::calendar {

namespace {
// Shown for a record whose title is empty or only spaces; it is kept out of the search text.
const QString newEventTitle = QStringLiteral("New Event");

// The first attendee flagged as the current user, or null when there is none; the organizer is not
// looked at. The pointer goes into `e.attendees`, so it must not outlive the record or a change to
// that list.
const Participant *mappingMe(const EventRecord &e)
{
    for (const Participant &p : e.attendees) {
        if (p.isCurrentUser) return &p;
    }
    return nullptr;
}

// Attendees first, organizer last. An organizer who also attends appears twice, so this is no head
// count; `guests` is taken from the attendees alone.
QList<Participant> mappingEveryone(const EventRecord &e)
{
    QList<Participant> out = e.attendees;
    if (e.organizer) out.append(*e.organizer);
    return out;
}

bool mappingOrganizerIsMe(const EventRecord &e)
{
    return e.organizer && e.organizer->isCurrentUser;
}

} // namespace

// Later calls, from whatever thread, return without setting the seam again. The overrides are read
// inside the lambdas at each use, so a change the user makes afterwards still reaches the next
// reading.
void OccurrenceMapping::installSeam()
{
    static std::once_flag once;
    std::call_once(once, [] {
        MappingSeam seam;
        seam.isMeetingLink = [](const QString &text) { return AttendanceLayers::isMeetingLink(text); };
        seam.readAll = [](const QList<AttendanceLayers::Input> &inputs,
                          const AttendanceLayers::Owner &owner) {
            return AttendanceLayers::readAll(inputs, owner, LayerOverrides::all());
        };
        seam.overrides = [] { return LayerOverrides::all(); };
        MappingSeam::set(seam);
    });
}

// A one-off event is named by calendar and event alone, so moving it keeps its id. A repeating or
// detached one adds its time: calendar "work", event "e1" gives "evt|work/e1", or
// "evt|work/e1@1700000000" for an occurrence at that time. `occurrenceDate` is preferred to
// `start`, so an occurrence moved within its series keeps its id too.
QString OccurrenceMapping::occurrenceID(const EventRecord &e, const QDateTime &start)
{
    const QLatin1StringView head("evt|");
    const QString at = e.hasRecurrence || e.isDetached
                           ? QString::number(wholeT(e.occurrenceDate.isValid() ? e.occurrenceDate : start))
                           : QString();
    // Made to its size: every occurrence keeps its id, and one grown piece by piece keeps the room
    // it grew by.
    QString id;
    // Counts the same pieces the appends below add, the 1s being "/" and "@": "evt|work/e1" needs
    // 4 + 4 + 1 + 2 = 11. A piece added to the id must be counted here as well.
    id.reserve(head.size() + e.calendar.id.size() + 1 + e.eventID.size() +
               (at.isEmpty() ? 0 : 1 + at.size()));
    id.append(head).append(e.calendar.id).append(QLatin1Char('/')).append(e.eventID);
    if (!at.isEmpty()) id.append(QLatin1Char('@')).append(at);
    return id;
}

// Falls back to the clock exactly as `occurrence` does. That time reaches the id only for a
// repeating or detached record without a valid `occurrenceDate`.
QString OccurrenceMapping::occurrenceID(const EventRecord &e)
{
    return occurrenceID(e, e.start.isValid() ? e.start : Clock::now().toUTC());
}

Occurrence OccurrenceMapping::occurrence(const EventRecord &e)
{
    return occurrence(e, nullptr);
}

// These fields must cover all that goes into `people` and `haystack` in `occurrence`. A text added
// there but not compared here would let an occurrence share stale search text.
bool OccurrenceMapping::sameTexts(const EventRecord &a, const EventRecord &b)
{
    return a.title == b.title && a.location == b.location && a.notes == b.notes &&
           a.calendar.title == b.calendar.title && a.attendees == b.attendees && a.organizer == b.organizer;
}

// The caller must have checked `sameTexts` before passing `like`; nothing here tests it. The other
// fields, such as times, id, colour and answer, are always made from `e`.
Occurrence OccurrenceMapping::occurrence(const EventRecord &e, const Occurrence *like)
{
    Occurrence o;
    o.start = e.start.isValid() ? e.start : Clock::now().toUTC();
    // A record without an end becomes an occurrence of zero length, so later code always has both
    // times.
    o.end = e.end.isValid() ? e.end : o.start;
    o.id = occurrenceID(e, o.start);
    o.eventID = e.eventID;
    const QString trimmedTitle = e.title.trimmed();
    o.title = trimmedTitle.isEmpty() ? newEventTitle : trimmedTitle;
    o.isAllDay = e.isAllDay;
    o.calendarID = e.calendar.id;
    o.calendarTitle = e.calendar.title;
    o.colorHex = CalendarColors::hex(e.calendar.id.isEmpty() ? nullptr : &e.calendar);
    const QString place = e.location.trimmed();
    // A blank place leaves `location` unset rather than holding an empty string.
    if (!place.isEmpty()) o.location = place;
    o.hasAttendees = !e.attendees.isEmpty();
    o.guests = e.attendees.size();
    if (like) {
        o.people = like->people;
    } else {
        // Names are lowered to suit the search text; empty names and addresses are skipped, so
        // `people` may hold one, two or no entries for a person.
        for (const Participant &p : mappingEveryone(e)) {
            if (!p.name.isEmpty()) o.people.append(p.name.toLower());
            if (!p.address().isEmpty()) o.people.append(p.address());
        }
    }
    const Participant *me = mappingMe(e);
    // When the user is not among the attendees, `declined`, `tentative` and `pending` all stay
    // false.
    o.declined = me && me->status == Participant::Status::declined;
    o.tentative = me && me->status == Participant::Status::tentative;
    o.canceled = e.status == EventRecord::Status::canceled;
    o.timeZoneID = e.timeZoneID;
    o.unshownStarts = e.unshownStarts;
    // Uses the trimmed title, not `o.title`, so searching for "New Event" does not find untitled
    // events. `people` must be filled before this line.
    o.haystack = like ? like->haystack
                      : QStringList{trimmedTitle, e.location, e.notes, e.calendar.title,
                                    o.people.join(QLatin1Char(' '))}
                            .join(QLatin1Char(' '))
                            .toLower();
    // An invitation the user organizes needs no answer from them, so it does not count as pending.
    o.pending = me && me->status == Participant::Status::pending && !mappingOrganizerIsMe(e);
    return o;
}

namespace {
// The user as `count` records name them, record `i`'s attendees and organizer read by `attendees(i)`
// and `organizer(i)`.
template <typename Attendees, typename Organizer>
AttendanceLayers::Owner mappingOwner(qsizetype count, const Attendees &attendees, const Organizer &organizer)
{
    AttendanceLayers::Owner owner;
    QStringList addresses;
    // Takes as name the first one with a space and no "@", which passes over single words and
    // addresses standing in for names. Addresses are gathered without duplicates, in the order
    // met.
    const auto note = [&](const Participant &p) {
        if (!p.isCurrentUser) return;
        if (owner.name.isEmpty() && !p.name.isEmpty() && p.name.contains(QLatin1Char(' ')) &&
            !p.name.contains(QLatin1Char('@')))
            owner.name = p.name;
        const QString address = p.address();
        if (address.contains(QLatin1Char('@')) && !addresses.contains(address)) addresses.append(address);
    };
    for (qsizetype i = 0; i < count; ++i) {
        // Attendees, then the organizer (as `mappingEveryone` lists them), without copying the list.
        for (const Participant &p : attendees(i))
            note(p);
        if (const std::optional<Participant> &o = organizer(i)) note(*o);
        // Stops once a name and at least three addresses are known, which spares a long fetch the
        // rest of its records. While either is lacking, the scan goes on to the end.
        if (!owner.name.isEmpty() && addresses.size() > 2) break;
    }
    owner.emails = addresses;
    return owner;
}
} // namespace

AttendanceLayers::Owner OccurrenceMapping::layerOwner(const QList<EventRecord> &events)
{
    // The return types are spelled out as references; without them the lambdas would return copies
    // of the lists.
    return mappingOwner(
        events.size(), [&events](qsizetype i) -> const QList<Participant> & { return events[i].attendees; },
        [&events](qsizetype i) -> const std::optional<Participant> & { return events[i].organizer; });
}

AttendanceLayers::Owner OccurrenceMapping::layerOwner(const RecordList &events)
{
    return mappingOwner(
        events.size(), [&events](qsizetype i) -> const QList<Participant> & { return events.attendees(i); },
        [&events](qsizetype i) -> const std::optional<Participant> & { return events.organizer(i); });
}

// `o` must be the occurrence mapped from `e`, since the pending answer is taken from it.
OccurrenceMapping::LayerExtras OccurrenceMapping::layerExtras(const EventRecord &e, const Occurrence &o)
{
    using AttendanceLayers::Answer;
    LayerExtras x;
    // An event without a series counts as a series of its own.
    x.seriesID = e.seriesID.isEmpty() ? e.eventID : e.seriesID;
    x.notes = e.notes;
    if (const Participant *me = mappingMe(e)) {
        switch (me->status) {
        case Participant::Status::pending:
            // `o.pending` is already false for a meeting the user organizes, so that case reads as
            // no answer.
            x.answer = o.pending ? Answer::pending : Answer::none;
            break;
        case Participant::Status::accepted:
            x.answer = Answer::accepted;
            break;
        case Participant::Status::declined:
            x.answer = Answer::declined;
            break;
        case Participant::Status::tentative:
            x.answer = Answer::tentative;
            break;
        default:
            x.answer = Answer::none;
            break;
        }
    }
    x.organizerIsMe = mappingOrganizerIsMe(e);
    x.hasMeetingLink = MappingSeam::current().isMeetingLink(e.url);
    return x;
}

// Leaves `alsoOn` empty, because copies are known only across a whole list; `layered` fills it
// afterwards.
AttendanceLayers::Input OccurrenceMapping::layerInput(const Occurrence &o, const LayerExtras &x)
{
    AttendanceLayers::Input in;
    in.id = o.id;
    in.seriesID = x.seriesID;
    in.title = o.title;
    in.location = o.location.value_or(QString());
    in.notes = x.notes;
    in.calendarTitle = o.calendarTitle;
    in.isAllDay = o.isAllDay;
    in.start = o.start;
    in.end = o.end;
    in.answer = x.answer;
    in.organizerIsMe = x.organizerIsMe;
    in.guests = o.guests;
    in.hasMeetingLink = x.hasMeetingLink;
    return in;
}

AttendanceLayers::Input OccurrenceMapping::layerInput(const EventRecord &e, const Occurrence &o)
{
    return layerInput(o, layerExtras(e, o));
}

QList<Occurrence> OccurrenceMapping::layered(const QList<EventRecord> &events)
{
    QList<Occurrence> occurrences;
    occurrences.reserve(events.size());
    for (const EventRecord &e : events) {
        // The quit has begun: the read stops here, and what it made goes unused.
        if (ProcessEnd::stopping().load(std::memory_order_relaxed)) return {};
        occurrences.append(occurrence(e));
    }
    const AttendanceLayers::Owner owner = layerOwner(events);
    QList<AttendanceLayers::Input> inputs;
    inputs.reserve(events.size());
    for (qsizetype i = 0; i < events.size(); ++i)
        inputs.append(layerInput(events[i], occurrences[i]));

    // Groups the positions of occurrences that share a copy key, so that a group can reach both
    // its occurrences and its inputs.
    QHash<QString, QList<qsizetype>> siblings;
    for (qsizetype i = 0; i < occurrences.size(); ++i) {
        const Occurrence &o = occurrences[i];
        siblings[CombineIdentical::copyKey(o)].append(i);
    }
    for (const QList<qsizetype> &group : std::as_const(siblings)) {
        if (group.size() < 2) continue;
        // Each member learns the calendar titles of the others but not its own: copies on A, B and
        // C give A's input B and C. The groups share no positions, so the hash's unordered walk
        // does not change the result.
        for (qsizetype member : group) {
            for (qsizetype other : group) {
                if (other != member) inputs[member].alsoOn.append(occurrences[other].calendarTitle);
            }
        }
    }

    const QList<AttendanceLayers::Reading> readings = MappingSeam::current().readAll(inputs, owner);
    // Should fewer readings than occurrences come back, the remaining occurrences keep their
    // default layer.
    for (qsizetype i = 0; i < occurrences.size() && i < readings.size(); ++i) {
        occurrences[i].layer = readings[i].layer;
        occurrences[i].layerWhy = readings[i].why;
        occurrences[i].layerSure = readings[i].sure;
    }
    return occurrences;
}

} // namespace tessel::calendar
