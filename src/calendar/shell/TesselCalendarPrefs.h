#pragma once

#include <functional>

namespace tessel::calendar {

// The calendar window's preference facade that the menu bar face calls at launch and on its timers.
// Minimal for now: each call writes to the call log; the refresh completes on the next event-loop turn.
namespace TesselCalendarPrefs {
// Refreshes the weather; `done` runs on the main thread when the refresh finished.
void refreshWeather(bool force, std::function<void()> done = {});
void writeReadout();
} // namespace TesselCalendarPrefs

} // namespace tessel::calendar
