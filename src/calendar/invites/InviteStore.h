#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tessel::calendar {

// The invitation store. For now only its reader of the date texts that invitations and the web
// service's answers carry.
class InviteStore
{
public:
    // With `allDay`, or a text of exactly ten characters: its first ten characters as "yyyy-MM-dd", the
    // start of that day in the system zone. Otherwise an ISO 8601 date and time with its zone, with or
    // without fractional seconds. Nothing when the text does not read.
    [[nodiscard]] static std::optional<QDateTime> parse(const QString &text, bool allDay);
};

} // namespace tessel::calendar
