#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

namespace tessel::calendar {

// The instant a wall clock of a zone the system knows names, as a calendar file means it: a wall clock
// that a change of offset shows twice is its first pass, and one that a change skips is read with the
// offset in force before the change (so 02:30 on a spring-forward day is 03:30 of the new offset). Qt
// 6.4 takes the second pass of the one and makes no time of the other. A floating time (no zone) is
// read the same way on the local clock of wherever the program runs. Pure functions, any thread.
namespace ZonedWallClock {
// The offset that wall clock of `zone` reads with, in seconds east of UTC: the one before the change
// for a wall clock a change skips, though the instant then shows with the new one.
[[nodiscard]] int offsetAt(const QDate &date, const QTime &time, const QTimeZone &zone);
// The instant, as a time of `zone`; invalid for an invalid date or zone.
[[nodiscard]] QDateTime instant(const QDate &date, const QTime &time, const QTimeZone &zone);
// The instant of a floating wall clock, as a local time; invalid for an invalid date or time.
[[nodiscard]] QDateTime localInstant(const QDate &date, const QTime &time);
} // namespace ZonedWallClock

} // namespace tessel::calendar
