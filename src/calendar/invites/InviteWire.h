#pragma once

#include "calendar/invites/Invite.h"
#include "calendar/invites/RSVP.h"
#include "calendar/invites/SyncProblem.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tessel::calendar {

// The invitations' one wire format with the product's web service: the two GETs ("api/calendar/suite",
// "api/calendar/accounts") and the POST of an answer ("api/calendar/rsvp"), each appended to
// `HandledSync::base()` as path components on the window's manager (no cookies, no cache), and the
// readers of their answers. The requests run on the main thread and answer there.
namespace InviteWire {
inline constexpr const char *suitePath = "api/calendar/suite";
inline constexpr const char *accountsPath = "api/calendar/accounts";
inline constexpr const char *rsvpPath = "api/calendar/rsvp";
inline constexpr int readTimeoutMs = 10000;
inline constexpr int answerTimeoutMs = 15000;

// Shorter deadlines for tests (zero or less restores the design's); the deadlines in force.
void setTimeoutsForTesting(int readMs, int answerMs);
[[nodiscard]] int readTimeout();
[[nodiscard]] int answerTimeout();

// One GET's result: the body when it is a JSON object with status 200, and the status (0 when the
// request did not complete or the answer was not HTTP).
struct Result
{
    std::optional<QJsonObject> json;
    int code = 0;
};

// The POST's answer: status 0 when the request did not complete.
struct Posted
{
    int code = 0;
    bool completed = false;
    std::optional<QJsonObject> json;
};

// `base()` with `path` appended as path components.
[[nodiscard]] QUrl endpoint(const QString &path);

// A GET with the bearer token and a 10-second budget. A 401 clears the window's web session before
// `done` runs. `done` runs exactly once, on the main thread.
void get(const QString &path, const QString &token, std::function<void(const Result &)> done);
// The POST of one answer: the three texts "id", "calendarId" and "response", 15 seconds.
void post(const Invite &invite, RSVP answer, const QString &token, std::function<void(const Posted &)> done);

// The service's date texts: a day ("2026-03-05", or any text read as a day when `allDay`) at local
// midnight, else an internet date-time with a zone, with or without a fraction of a second.
[[nodiscard]] std::optional<QDateTime> parseDate(const QString &text, bool allDay);
// One row of the suite's "invites"; none when "id", "calendarId" or a readable "start" is missing.
[[nodiscard]] std::optional<Invite> invite(const QJsonObject &row);
// The suite's rows in order, unreadable ones dropped; none when "invites" is not an array of objects.
[[nodiscard]] std::optional<QList<Invite>> invites(const QJsonObject &suite);
// The accounts needing a reconnect; none when "extra" is not an array of objects.
[[nodiscard]] std::optional<QList<SyncProblem>> problems(const QJsonObject &accounts);
// Only an http or https address with a host is a link.
[[nodiscard]] std::optional<QUrl> link(const QString &text);
} // namespace InviteWire

} // namespace tessel::calendar
