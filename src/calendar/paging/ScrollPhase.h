#pragma once

#include <QFlags>

namespace tessel::calendar {

// The phase flags of one scroll-wheel event of a gesture, and of its momentum: none for a classic
// wheel. On Wayland Qt reports began, changed and ended for the fingers and changed for the momentum;
// on X11 it reports none, and the bridges derive them (TouchpadStream). The other flags stay for the
// trackers' rules.
enum class ScrollPhase : unsigned {
    began = 1u << 0,
    stationary = 1u << 1,
    changed = 1u << 2,
    ended = 1u << 3,
    cancelled = 1u << 4,
    mayBegin = 1u << 5,
};
Q_DECLARE_FLAGS(ScrollPhases, ScrollPhase)
Q_DECLARE_OPERATORS_FOR_FLAGS(ScrollPhases)

} // namespace tessel::calendar
