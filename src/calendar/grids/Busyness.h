#pragma once

#include "calendar/model/Occurrence.h"
#include "calendar/model/OccurrenceList.h"
#include "platform/DynamicColor.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>

#include <optional>

namespace tessel::calendar {

// How booked each day is: the busy minutes of every day of a range (overlapping meetings count once),
// the shade of a number of minutes, its colour and the words that read it aloud. Pure and stateless:
// `minutes` runs on any thread (the year view runs it off the main thread); `color` reads the theme
// on the main thread.
namespace Busyness {
inline constexpr int maxLevel = 4;

// Busy minutes per day key ("yyyyMMdd" in `zone`) from `from` to `to`: days with timed events map to
// their minutes, days with only all-day events to 0, days with neither are absent. Declined and
// canceled occurrences add nothing.
[[nodiscard]] QHash<QString, int> minutes(const OccurrenceList &occurrences, const QDateTime &from,
                                          const QDateTime &to, const QTimeZone &zone);
// 0 for no entry, then 1 below an hour, 2 below three hours, 3 below five, 4 from five hours on.
[[nodiscard]] int level(std::optional<int> minutes);
// The shade of a level; clear for anything but 1 to 4.
[[nodiscard]] DynamicColor color(int level);
// "nothing booked", "all-day event only", "1 minute booked", "2 hours booked", "1.5 hours booked"…
[[nodiscard]] QString spoken(std::optional<int> minutes);
} // namespace Busyness

} // namespace tessel::calendar
