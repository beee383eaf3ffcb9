#include "calendar/understanding/EventKinds.h"

namespace tessel::calendar {

namespace {
std::function<bool(const QString &)> &eventKindsVirtualPlaceRule()
{
    static std::function<bool(const QString &)> rule;
    return rule;
}
} // namespace

bool EventKinds::isVirtualPlace(const QString &place)
{
    const auto &rule = eventKindsVirtualPlaceRule();
    return rule ? rule(place) : false;
}

void EventKinds::setVirtualPlaceForTesting(std::function<bool(const QString &)> rule)
{
    eventKindsVirtualPlaceRule() = std::move(rule);
}

} // namespace tessel::calendar
