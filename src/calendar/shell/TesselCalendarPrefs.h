#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tessel::calendar {

// The calendar window's preference facade that the menu bar face calls at launch and on its timers.
// Minimal for now: each call writes to the call log; the refresh completes on the next event-loop turn.
namespace TesselCalendarPrefs {
// Refreshes the weather; `done` runs on the main thread when the refresh finished.
void refreshWeather(bool force, std::function<void()> done = {});
void writeReadout();
// Today's weather for the menu bar panel's day headers: a symbol name and a text such as
// "21° · H 24° L 15°". Nothing while the weather store is not built.
struct Weather
{
    QString symbol;
    QString text;
    bool operator==(const Weather &) const = default;
};
[[nodiscard]] std::optional<Weather> weatherToday();
} // namespace TesselCalendarPrefs

} // namespace tessel::calendar
