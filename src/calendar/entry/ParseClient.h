#pragma once

#include "calendar/model/ParsedEvent.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace tessel::calendar {

// The server parse: asks the product web service (POST "/api/calendar/parse", with the window's web
// session) for its reading of a typed line and turns the answer into a `ParsedEvent`. Every failure
// (no session, no answer within 4 s, any status but 200, an answer that does not decode) gives
// nothing; nothing is retried or reported, and a 401 leaves the session alone.
//
// Static members, main thread: the answer comes back there by callback, exactly once, and never after
// the caller's `context` is gone.
class ParseClient
{
public:
    static constexpr const char *path = "/api/calendar/parse";
    // The whole request is aborted after this long, however the bytes trickle.
    static constexpr int wholeTimeoutMs = 4000;

    using Answer = std::function<void(std::optional<ParsedEvent>)>;

    // `text` is sent as given (not trimmed), with the system zone's identifier.
    static void parse(const QString &text, const QObject *context, Answer done);
    // The answer's JSON object as a reading, or nothing.
    [[nodiscard]] static std::optional<ParsedEvent> decode(const QJsonObject &answer);
};

} // namespace tessel::calendar
