#pragma once

#include "calendar/model/EventRecord.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tessel::calendar {

// Turns a calendar event into the event object the alert rules read, so the calendar window's
// meetings are judged by the same rules as the account feed's. Where the feed carries the same fact
// the object uses the feed's key ("id", "title", "start", "end", "allDay", "calendarId", "layer",
// "where", "meetLink", "attendeeCount"); it adds "selfResponse", "transparent" and "notes".
//
// Pure functions without state; any thread (the notification planner calls them on its queue).
namespace EventAdapter {

// The rules' event object; none for an event without a start or an end, or a cancelled one.
//   "id" the event id (shared by a series), "title" trimmed, "start"/"end" in `dateText`, "allDay",
//   "calendarId", "layer" ("going", "maybe", "no", or "dates" on a birthday calendar),
//   "selfResponse" ("accepted", "tentative", "declined", by the first attendee who is the user),
//   "transparent" (shown as free), "attendeeCount" (attendees other than the user); "where",
//   "notes" (the first 4000 characters as people count them) and "meetLink" only when not empty.
[[nodiscard]] std::optional<QJsonObject> json(const EventRecord &event);

// "yyyy-MM-ddTHH:mm:ss.zzzZ" in UTC.
[[nodiscard]] QString dateText(const QDateTime &when);
// The instant of a text in exactly that form; none for anything else.
[[nodiscard]] std::optional<QDateTime> date(const QString &text);

inline constexpr int notesCharacters = 4000;

} // namespace EventAdapter

} // namespace tessel::calendar
