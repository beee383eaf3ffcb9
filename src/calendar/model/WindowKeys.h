#pragma once

namespace tessel::calendar {

// The calendar window's settings that folders on different floors read or write (the grid, the home
// view, typed entry, duplicates, the settings facade and the other calendar's import), named once
// here below all of them. Each reader applies its own default.
namespace WindowKeys {
inline constexpr const char *weekStart = "week.start"; // 0 the locale's, 1 Sunday … 7 Saturday
inline constexpr const char *dayStarts = "grid.dayStarts";
inline constexpr const char *dayEnds = "grid.dayEnds";
inline constexpr const char *hoursToShow = "grid.hoursToShow";
inline constexpr const char *secondZone = "grid.secondZone";
inline constexpr const char *defaultMinutes = "entry.defaultMinutes";
inline constexpr const char *defaultCalendar = "entry.defaultCalendar";
} // namespace WindowKeys

} // namespace tessel::calendar
