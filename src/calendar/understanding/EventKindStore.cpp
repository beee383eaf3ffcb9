#include "calendar/understanding/EventKindStore.h"

namespace tessel::calendar {

EventKindStore &EventKindStore::shared()
{
    static EventKindStore store;
    return store;
}

void EventKindStore::resolve(const QList<Occurrence> &)
{
    ++m_resolveCalls;
}

} // namespace tessel::calendar
