#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <utility>

namespace tessel::calendar {

// Pure rules about moving events in time: which occurrences a move changes, why a move is refused,
// the start times offered on a day, and where a moved event lands. Days and times of day are meant
// in the time zone passed, a wall clock as a calendar file means it (`ZonedWallClock`): one the
// clocks show twice is its first pass, one they skip is read with the offset before the change. No
// state; any thread.
namespace Reschedule {

enum class Scope { thisEvent, futureEvents };
// The scope named exactly by `raw` ("thisEvent", "futureEvents"); none for any other text.
[[nodiscard]] std::optional<Scope> scopeFromText(const QString &raw);
[[nodiscard]] QString text(Scope scope);

inline constexpr const char *readOnlyText = "This calendar is read-only, so the event cannot be moved.";
inline constexpr const char *organizerText =
    "Only the organizer can move this event. Answer it instead, or propose a time in its calendar.";

// The refusal sentence, or none when the move is allowed. Read-only wins over the organizer rule.
[[nodiscard]] std::optional<QString> blocked(bool readOnly, bool invitedNotOrganizer);
// The half-hour marks of `day` in `zone`: 48 on an ordinary day, fewer when the clocks skip an hour,
// never the same instant twice; a mark the clocks show twice is offered once, as its first pass.
[[nodiscard]] QList<QDateTime> slotsOn(const QDate &day, const QTimeZone &zone);
// `day` at the hour and minute of `timeOf` (seconds dropped), in `zone`.
[[nodiscard]] QDateTime combine(const QDate &day, const QDateTime &timeOf, const QTimeZone &zone);
// The new start and end of an event moved to `target`: a timed event keeps its length to the second
// and starts at `target`; an all-day event keeps its day count and starts at the start of the
// target's day.
[[nodiscard]] std::pair<QDateTime, QDateTime> plan(const QDateTime &start, const QDateTime &end, bool allDay,
                                                   const QDateTime &target, const QTimeZone &zone);

} // namespace Reschedule

} // namespace tessel::calendar
