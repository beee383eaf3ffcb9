#pragma once

#include <QJsonObject>

#include <optional>

namespace tessel::menubar {

// One answer of the web service as `FeedWire` hands it back: the HTTP status (0 when the request failed
// or the answer was not HTTP) and the body when it is a JSON object. A plain value, any thread.
struct FeedReply
{
    int code = 0;
    std::optional<QJsonObject> json;
};

} // namespace tessel::menubar
