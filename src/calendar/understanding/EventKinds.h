#pragma once

#include <QString>

#include <functional>

namespace tessel::calendar {

// The rules that read what kind of event an occurrence is. Minimal for now: no place counts as
// virtual until event understanding is built; tests put their own answer. Main thread.
class EventKinds
{
public:
    // True when a place names an online meeting rather than a room or an address.
    [[nodiscard]] static bool isVirtualPlace(const QString &place);
    // Tests answer `isVirtualPlace` with their own rule; an empty function restores the default.
    static void setVirtualPlaceForTesting(std::function<bool(const QString &)> rule);
};

} // namespace tessel::calendar
