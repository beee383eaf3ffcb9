#pragma once

#include <QDateTime>
#include <QVariant>

#include <optional>

namespace tessel {

// The strict reader of the account feed's date texts, shared by the feed, the rules engine's
// callers and the engine's self-test. Pure; any thread.
//   "yyyy-MM-dd" (exactly 10 characters): midnight of that day in the process's time zone;
//   "yyyy-MM-ddTHH:mm:ss[.f…]" followed by "Z" or "±HH:MM" / "±HHMM": that instant.
// A date-time without its zone, a space for the "T", or a field out of range is no date.
namespace IsoDate {
[[nodiscard]] std::optional<QDateTime> parseDate(const QVariant &value);
// The same instant in milliseconds since 1970, as a double.
[[nodiscard]] std::optional<double> parseISOms(const QVariant &value);
} // namespace IsoDate

} // namespace tessel
