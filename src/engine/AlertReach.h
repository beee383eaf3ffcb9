#pragma once

namespace tessel {

// How far from an event's start the alert rules may answer for it, as the rules tell it for one set of
// settings: from `beforeMs` ahead of the start to `afterMs` past it (both at least 0, either may be
// infinite). The sample alert is not bound by it.
struct AlertReach
{
    double beforeMs = 0;
    double afterMs = 0;
    bool operator==(const AlertReach &) const = default;
};

} // namespace tessel
