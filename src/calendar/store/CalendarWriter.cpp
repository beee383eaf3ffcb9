/*
 * Carries out changes to calendar events and reports each one as a sentence for the user. A change
 * first asks dryRun(): in a test run it adds a line to a capped log in the defaults and returns a
 * "Test run" sentence without touching the event store. Otherwise it checks that the event is
 * still the one the user saw and may be changed, edits a record and saves it through the
 * EventStore passed in. create, reschedule and setLocation return an Outcome holding either a
 * sentence or a Failure, while the undo methods moveBack and removeAdded return plain text even
 * when they fail. The forced dry run, the launch arguments and the last created ID are
 * process-wide and guarded for use from several threads.
 */
#include "calendar/store/CalendarWriter.h"

#include "calendar/assistant/AddressSuggest.h"
#include "calendar/look/Format.h"
#include "calendar/model/ParsedEvent.h"
#include "calendar/store/EventStore.h"
#include "calendar/store/FixtureCalendar.h"
#include "kits/feedback/Feedback.h"
#include "platform/Defaults.h"
#include "platform/Guarded.h"

#include <QCoreApplication>
#include <QMutex>
#include <QTextBoundaryFinder>
#include <QTimeZone>
#include <QUrl>

#include <atomic>

namespace tessel::calendar {

namespace {

// Filled in by errorDescription for every failure of kind gone; writerGone leaves the sentence in
// the Failure empty.
const QString writerGoneSentence =
    QStringLiteral("This event changed in its calendar. Close it and open it again.");
const QString writerEndBeforeStart =
    QStringLiteral("The end comes before the start. Change the time and try again.");
const QString writerNoCalendar = QStringLiteral("Choose a calendar you can add to.");
const QString writerReadOnly = QStringLiteral("This calendar is read-only, so the event cannot be moved.");
const QString writerNotOrganizer = QStringLiteral(
    "Only the organizer can move this event. Answer it instead, or propose a time in its calendar.");
const QString writerNotOwn =
    QStringLiteral("Only your own events with no other guests take Tiveris's address.");
const QString writerTestRun = QStringLiteral("Test run: ");

std::atomic<bool> &writerForce()
{
    static std::atomic<bool> force{false};
    return force;
}

// Held across the read, trim and write of the dry-run log so two writers never drop each other's entry.
QMutex &writerLogLock()
{
    static QMutex lock;
    return lock;
}

Guarded<std::optional<QString>> &writerLastCreated()
{
    static Guarded<std::optional<QString>> id;
    return id;
}

// No value means that the real arguments of the application apply.
Guarded<std::optional<QStringList>> &writerArguments()
{
    static Guarded<std::optional<QStringList>> arguments;
    return arguments;
}

QString writerSeconds(const QDateTime &date)
{
    return QString::number(wholeT(date));
}

// Counts characters as a reader sees them: an e followed by a combining accent is two QChars but
// counts as one. Empty text gives 0.
int writerGraphemes(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

void writerSetLastCreated(const std::optional<QString> &id)
{
    writerLastCreated().set(id);
}

Feedback::Error writerError(const EventStore::Result &result)
{
    return Feedback::Error{QStringLiteral("EventStore"), qint64(result.error), result.message};
}

CalendarWriter::Outcome writerRefused(const QString &sentence)
{
    return {{}, CalendarWriter::Failure{CalendarWriter::Failure::Kind::refused, sentence}};
}

CalendarWriter::Outcome writerGone()
{
    return {{}, CalendarWriter::Failure{CalendarWriter::Failure::Kind::gone, {}}};
}

CalendarWriter::Outcome writerDone(const QString &sentence)
{
    return {sentence, std::nullopt};
}

const QString writerSaveFeature = QStringLiteral("save");

// Falls back to UTC when the system names no zone, so that a timed event is not saved with an
// empty zone ID.
QString writerSystemZoneID()
{
    const QString id = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    return id.isEmpty() ? QStringLiteral("UTC") : id;
}

} // namespace

QString CalendarWriter::Failure::errorDescription() const
{
    return kind == Kind::gone ? writerGoneSentence : sentence;
}

bool CalendarWriter::forceDryRun()
{
    return writerForce().load();
}

void CalendarWriter::setForceDryRun(bool on)
{
    writerForce().store(on);
}

void CalendarWriter::setLaunchArguments(const std::optional<QStringList> &arguments)
{
    writerArguments().set(arguments);
}

QStringList CalendarWriter::launchArguments()
{
    // An override that is set but empty still counts, and then means no arguments at all.
    return writerArguments().get().value_or(QCoreApplication::arguments());
}

// Asked again on each change rather than stored, so switching fixtures or the forced flag takes
// effect with the next call.
bool CalendarWriter::dryRun()
{
    if (FixtureCalendar::on() || forceDryRun()) return true;
    return launchArguments().contains(QStringLiteral("-calendarDryRun"));
}

std::optional<QString> CalendarWriter::lastCreated()
{
    return writerLastCreated().get();
}

// Entries come oldest first, as logHeld appends at the end. A log that was never written reads as
// an empty list.
QStringList CalendarWriter::held()
{
    QStringList out;
    for (const QVariant &v :
         Defaults::standard().arrayValue(QString::fromLatin1(logKey)).value_or(QVariantList{}))
        out.append(v.toString());
    return out;
}

void CalendarWriter::logHeld(const QString &entry)
{
    QMutexLocker lock(&writerLogLock());
    QVariantList log = Defaults::standard().arrayValue(QString::fromLatin1(logKey)).value_or(QVariantList{});
    log.append(entry);
    // Keeps the newest entries: a full log grows by one, so mid(1) drops the oldest.
    if (log.size() > heldLimit) log = log.mid(log.size() - heldLimit);
    Defaults::standard().setValue(QString::fromLatin1(logKey), log);
}

// The day is the local one, so an event stored in another zone is named by the date it has for the
// user.
QString CalendarWriter::whenText(const QDateTime &start, bool allDay)
{
    const QDate day = start.toLocalTime().date();
    if (allDay) return Format::fullDate(day);
    return Format::fullDate(day) + QStringLiteral(", ") + Format::clock(start, QTimeZone::systemTimeZone());
}

QString CalendarWriter::addedSentence(const QString &title, const QDateTime &start, bool allDay)
{
    return QStringLiteral("Added: ") + title + QStringLiteral(", ") + whenText(start, allDay);
}

// Checks the times, then the dry run, then the calendar, so a test run still refuses bad times but
// needs no calendar to write to.
CalendarWriter::Outcome CalendarWriter::create(const ParsedEvent &parsed,
                                               const std::optional<CalendarRef> &calendar, EventStore &store)
{
    const QString when = whenText(parsed.start, parsed.allDay);
    // Cleared before anything can fail. After a refusal, a failed save or a test run,
    // lastCreated() then gives nothing, not the ID of an earlier event that an undo would remove.
    writerSetLastCreated(std::nullopt);
    // Written as "not before", so an end equal to the start is refused too.
    if (!(dateT(parsed.start) < dateT(parsed.end))) return writerRefused(writerEndBeforeStart);
    if (dryRun()) {
        logHeld(QStringList{QStringLiteral("create"), writerSeconds(parsed.start), writerSeconds(parsed.end),
                            parsed.allDay ? QStringLiteral("1") : QStringLiteral("0")}
                    .join(QLatin1Char('|')));
        return writerDone(writerTestRun + parsed.title + QStringLiteral(" would be added for ") + when);
    }
    // The default only stands in when no calendar was given. A given calendar that is read-only is
    // refused, not quietly swapped for another.
    const std::optional<CalendarRef> target = calendar ? calendar : store.defaultCalendarForNewEvents();
    if (!target || target->readOnly) return writerRefused(writerNoCalendar);

    EventRecord e;
    e.title = parsed.title;
    if (!parsed.place.isEmpty()) e.location = parsed.place;
    e.isAllDay = parsed.allDay;
    // A typed time is a time where the person is: written in the system zone, never floating. An
    // all-day event stays a date.
    if (!parsed.allDay) e.timeZoneID = writerSystemZoneID();
    e.start = parsed.start;
    // The parsed end of an all-day event is the midnight after its last day, while the record ends
    // within that day. For 4 May alone, 5 May 00:00 is stored as 4 May 23:59:59; without this step
    // the event would reach into 5 May.
    e.end = parsed.allDay ? parsed.end.addSecs(-1) : parsed.end;
    e.calendar = *target;
    if (parsed.notes && !parsed.notes->isEmpty()) e.notes = *parsed.notes;
    if (parsed.url) {
        // A link typed without a scheme gets https in front, as QUrl would otherwise take it for a
        // relative path. If strict parsing rejects the text, the event is saved without a link.
        const QString text = parsed.url->contains(QStringLiteral("://"))
                                 ? *parsed.url
                                 : QStringLiteral("https://") + *parsed.url;
        if (QUrl(text, QUrl::StrictMode).isValid()) e.url = text;
    }
    Feedback::tried(writerSaveFeature);
    const EventStore::Result result = store.save(e, EventStore::Span::thisEvent);
    if (!result.ok()) {
        Feedback::failed(writerSaveFeature, std::nullopt, writerError(result));
        return writerRefused(result.message);
    }
    Feedback::succeeded(writerSaveFeature);
    // A save that reports no ID leaves nothing to undo by, so no value is kept in place of an
    // empty string.
    writerSetLastCreated(result.eventID.isEmpty() ? std::nullopt : std::optional<QString>(result.eventID));
    return writerDone(addedSentence(parsed.title, parsed.start, parsed.allDay));
}

// The occurrence is what the user saw and the event is the record behind it. The record may be
// missing in a test run, which returns before it is looked at.
CalendarWriter::Outcome CalendarWriter::reschedule(const Occurrence &occurrence,
                                                   const std::optional<EventRecord> &event,
                                                   const QDateTime &newStart, const QDateTime &newEnd,
                                                   Reschedule::Scope scope, EventStore &store)
{
    const QString when = whenText(newStart, occurrence.isAllDay);
    if (dryRun()) {
        logHeld(QStringList{QStringLiteral("reschedule"), occurrence.eventID, writerSeconds(newStart),
                            writerSeconds(newEnd), text(scope)}
                    .join(QLatin1Char('|')));
        return writerDone(writerTestRun + occurrence.title + QStringLiteral(" would move to ") + when);
    }
    // A different start means that the event was moved elsewhere since it was shown. Saving now
    // would overwrite that change, so the user is asked to open it again.
    if (!event || !event->start.isValid() || dateT(event->start) != dateT(occurrence.start))
        return writerGone();
    if (event->calendar.id.isEmpty() || event->calendar.readOnly) return writerRefused(writerReadOnly);
    // Refuses only when there are guests and a known organizer who is someone else. Events without
    // guests, or with no organizer recorded, may be moved.
    if (!event->attendees.isEmpty() && event->organizer && !event->organizer->isCurrentUser)
        return writerRefused(writerNotOrganizer);

    // A copy: the caller's record stays as it was whatever happens to the save.
    EventRecord moved = *event;
    moved.start = newStart;
    // The new end of an all-day event is again the midnight after its last day, so it takes the
    // same second off as create does.
    moved.end = occurrence.isAllDay ? newEnd.addSecs(-1) : newEnd;
    // Any scope other than futureEvents changes this one occurrence only.
    const auto span = scope == Reschedule::Scope::futureEvents ? EventStore::Span::futureEvents
                                                               : EventStore::Span::thisEvent;
    const EventStore::Result result = store.save(moved, span);
    if (!result.ok()) {
        Feedback::failed(writerSaveFeature, std::nullopt, writerError(result));
        // Both errors mean that the record no longer matches the calendar, so they become the
        // "open it again" failure. Other errors pass on the message of the store.
        if (result.error == EventStore::ErrorKind::changedOnDisk ||
            result.error == EventStore::ErrorKind::notFound)
            return writerGone();
        return writerRefused(result.message);
    }
    Feedback::succeeded(writerSaveFeature);
    return writerDone(QStringLiteral("Moved: ") + occurrence.title + QStringLiteral(" to ") + when);
}

// Undoes a reschedule. The occurrence holds the times from before the move, while movedStart and
// movedEnd say where the event should be now. The record is read afresh, so other edits made since
// the move, such as a new title, survive the undo.
QString CalendarWriter::moveBack(const Occurrence &occurrence, const QDateTime &movedStart,
                                 const QDateTime &movedEnd, Reschedule::Scope scope, EventStore &store)
{
    if (dryRun()) {
        logHeld(QStringList{QStringLiteral("undo-reschedule"), occurrence.eventID,
                            writerSeconds(occurrence.start)}
                    .join(QLatin1Char('|')));
        return writerTestRun + occurrence.title + QStringLiteral(" would move back");
    }
    std::optional<EventRecord> found;
    // Read a second wider at both ends so that the edges are surely covered; the exact start is
    // then compared. If the event was moved once more, nothing matches and it is left in place.
    for (const EventRecord &e : store.events(movedStart.addSecs(-1), movedEnd.addSecs(1))) {
        if (!e.eventID.isEmpty() && e.start.isValid() && e.eventID == occurrence.eventID &&
            dateT(e.start) == dateT(movedStart)) {
            found = e;
            break;
        }
    }
    if (!found) return occurrence.title + QStringLiteral(" changed since the move, so it stays where it is.");
    found->start = occurrence.start;
    // The occurrence ends at the midnight after an all-day event, so the second comes off here as
    // well.
    found->end = occurrence.isAllDay ? occurrence.end.addSecs(-1) : occurrence.end;
    const auto span = scope == Reschedule::Scope::futureEvents ? EventStore::Span::futureEvents
                                                               : EventStore::Span::thisEvent;
    const EventStore::Result result = store.save(*found, span);
    if (!result.ok()) return occurrence.title + QStringLiteral(" could not move back: ") + result.message;
    return QStringLiteral("Moved back: ") + occurrence.title;
}

// Writes a chosen address into one occurrence. The dry-run log gets only the length of the
// address, not its text.
CalendarWriter::Outcome CalendarWriter::setLocation(const Occurrence &occurrence,
                                                    const std::optional<EventRecord> &event,
                                                    const QString &address, std::optional<double> lat,
                                                    std::optional<double> lon, EventStore &store)
{
    if (dryRun()) {
        logHeld(QStringList{QStringLiteral("location"), occurrence.eventID,
                            QString::number(writerGraphemes(address))}
                    .join(QLatin1Char('|')));
        return writerDone(writerTestRun + occurrence.title + QStringLiteral(" would get the address"));
    }
    if (!event || !event->start.isValid() || dateT(event->start) != dateT(occurrence.start))
        return writerGone();
    // Tested after the staleness check, so an event that has changed is reported as gone and not
    // as belonging to someone else.
    if (!AddressSuggest::canWrite(event)) return writerRefused(writerNotOwn);
    EventRecord placed = *event;
    placed.location = address;
    // A point needs both coordinates. If either is missing the old point is cleared, or the event
    // would keep the position of its former place beside the new address.
    placed.geo =
        (lat && lon) ? std::optional<std::pair<double, double>>(std::pair{*lat, *lon}) : std::nullopt;
    const EventStore::Result result = store.save(placed, EventStore::Span::thisEvent);
    if (!result.ok()) {
        if (result.error == EventStore::ErrorKind::changedOnDisk ||
            result.error == EventStore::ErrorKind::notFound)
            return writerGone();
        return writerRefused(result.message);
    }
    return writerDone(QStringLiteral("Address added: ") + occurrence.title);
}

// Undoes create, by the ID that lastCreated() gave.
QString CalendarWriter::removeAdded(const QString &eventID, const QString &title, EventStore &store)
{
    if (dryRun()) {
        logHeld(QStringLiteral("undo-create"));
        return writerTestRun + title + QStringLiteral(" would be removed");
    }
    // An empty ID is not looked up but treated like an event that was deleted meanwhile: there is
    // nothing to remove, and the user is told so.
    const std::optional<EventRecord> event = eventID.isEmpty() ? std::nullopt : store.event(eventID);
    if (!event) return title + QStringLiteral(" is already gone.");
    const EventStore::Result result = store.remove(*event, EventStore::Span::thisEvent);
    if (!result.ok()) return title + QStringLiteral(" could not be removed: ") + result.message;
    return QStringLiteral("Removed: ") + title;
}

// Does not ask dryRun() itself, and neither does duplicateHeld: both log whenever they are called,
// so the caller must have decided that this is a test run.
QString CalendarWriter::addHeld(const QDateTime &date)
{
    logHeld(QStringLiteral("add|") + writerSeconds(date));
    return QStringLiteral("Test run: the event editor would open on ") +
           Format::fullDate(date.toLocalTime().date());
}

QString CalendarWriter::duplicateHeld(const Occurrence &occurrence)
{
    logHeld(
        QStringList{QStringLiteral("duplicate"), occurrence.eventID, writerSeconds(occurrence.start)}.join(
            QLatin1Char('|')));
    return QStringLiteral("Test run: a copy of ") + occurrence.title +
           QStringLiteral(" would open in the editor");
}

} // namespace tessel::calendar
