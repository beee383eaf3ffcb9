#pragma once

#include <QDateTime>
#include <QJsonValue>

#include <optional>

namespace tessel {

// The one reader of JSON numbers that become times or integers anywhere in the account kit.
// Non-finite numbers and other types read as absent; a time out of the calendar's range is clamped;
// an integer out of range reads as absent. So a claim "exp" of 1e300 is a far future, never a crash.
namespace KestranoJson {
// Seconds since 1970 (fractions kept) as a UTC date-time.
[[nodiscard]] std::optional<QDateTime> time(const QJsonValue &value);
// A whole number that fits in 64 bits.
[[nodiscard]] std::optional<qint64> integer(const QJsonValue &value);
// The body as a JSON object; anything else reads as the empty object.
[[nodiscard]] QJsonObject object(const QByteArray &body);
} // namespace KestranoJson

} // namespace tessel
