#pragma once

#include <QString>

#include <optional>

namespace tessel::calendar {

// Two presets that screenshot self-tests set before a render and reset after it; both are absent in
// a normal run. `query` fills the top bar's search field when it is first shown and, while set, shows
// its results without the keyboard focus. `weekStep` is read by the home view, which pages the window
// by that many steps when it first shows the bar. Main thread only.
struct WideBarShot
{
    static inline std::optional<QString> query;
    static inline std::optional<int> weekStep;
};

} // namespace tessel::calendar
