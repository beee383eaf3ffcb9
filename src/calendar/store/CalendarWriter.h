#pragma once

#include "calendar/model/CalendarRef.h"
#include "calendar/model/EventRecord.h"
#include "calendar/model/Occurrence.h"
#include "calendar/rules/Reschedule.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessel::calendar {

class EventStore;
struct ParsedEvent;

// Every change the calendar window makes to the calendar database: create, move, move back, set a
// found address, remove a just-added event. Each returns the sentence to show; refusals come back
// as a `Failure` whose description is that sentence. In dry-run mode (fixture calendar,
// "-calendarDryRun", or `setForceDryRun`) nothing reaches the database: each would-be write is
// appended to the held-writes log ("calendar.writes.dry", newest 50, kept across launches) and the
// sentence begins "Test run: ".
//
// Static functions on the main thread, writing through `EventStore` synchronously; the shared
// state (`forceDryRun`, `lastCreated`, the log) is safe to touch from any thread.
class CalendarWriter
{
public:
    // A refusal: `refused` carries its sentence; `gone` means the event is missing or no longer
    // starts where the occurrence says (or its file changed since it was read).
    struct Failure
    {
        enum class Kind { refused, gone };
        Kind kind = Kind::refused;
        QString sentence;
        [[nodiscard]] QString errorDescription() const;
        friend bool operator==(const Failure &, const Failure &) = default;
    };

    // A write's outcome: the sentence to show, or the failure.
    struct Outcome
    {
        QString sentence;
        std::optional<Failure> failure;
        [[nodiscard]] bool ok() const { return !failure; }
        // The text to show either way.
        [[nodiscard]] QString text() const { return failure ? failure->errorDescription() : sentence; }
    };

    static constexpr const char *logKey = "calendar.writes.dry";
    static constexpr int heldLimit = 50;

    [[nodiscard]] static bool dryRun();
    [[nodiscard]] static bool forceDryRun();
    static void setForceDryRun(bool on);
    // The identifier of the event the last successful `create` saved; none after any other create.
    [[nodiscard]] static std::optional<QString> lastCreated();
    // Tests stand in launch arguments; none goes back to the process's own.
    static void setLaunchArguments(const std::optional<QStringList> &arguments);
    // The launch arguments the switches are read from: the tests' stand-in, else the process's own.
    [[nodiscard]] static QStringList launchArguments();

    [[nodiscard]] static QStringList held();
    static void logHeld(const QString &entry);

    [[nodiscard]] static Outcome create(const ParsedEvent &parsed, const std::optional<CalendarRef> &calendar,
                                        EventStore &store);
    [[nodiscard]] static Outcome reschedule(const Occurrence &occurrence,
                                            const std::optional<EventRecord> &event,
                                            const QDateTime &newStart, const QDateTime &newEnd,
                                            Reschedule::Scope scope, EventStore &store);
    [[nodiscard]] static QString moveBack(const Occurrence &occurrence, const QDateTime &movedStart,
                                          const QDateTime &movedEnd, Reschedule::Scope scope,
                                          EventStore &store);
    [[nodiscard]] static Outcome setLocation(const Occurrence &occurrence,
                                             const std::optional<EventRecord> &event, const QString &address,
                                             std::optional<double> lat, std::optional<double> lon,
                                             EventStore &store);
    [[nodiscard]] static QString removeAdded(const QString &eventID, const QString &title, EventStore &store);
    [[nodiscard]] static QString addHeld(const QDateTime &date);
    [[nodiscard]] static QString duplicateHeld(const Occurrence &occurrence);

    // The date, and for a timed event ", " and its clock time.
    [[nodiscard]] static QString whenText(const QDateTime &start, bool allDay);
    // "Added: " the title, ", " and the when text: what the window says after a new event was written.
    [[nodiscard]] static QString addedSentence(const QString &title, const QDateTime &start, bool allDay);
};

} // namespace tessel::calendar
