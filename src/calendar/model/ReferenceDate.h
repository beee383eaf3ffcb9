#pragma once

#include <QDateTime>

namespace tessel::calendar {

// Times kept as seconds since 2001-01-01 00:00:00 UTC, as 64-bit floats: the form stored values such
// as the weather cache use. Pure, any thread.
namespace ReferenceDate {
// 2001-01-01T00:00:00Z in milliseconds since 1970.
inline constexpr qint64 epochMs = 978307200000;
// The seconds since 2001 of `date`, with its milliseconds.
[[nodiscard]] double t(const QDateTime &date);
// The instant of a stored number of seconds since 2001 (invalid when the number is not finite).
[[nodiscard]] QDateTime date(double seconds);
} // namespace ReferenceDate

} // namespace tessel::calendar
