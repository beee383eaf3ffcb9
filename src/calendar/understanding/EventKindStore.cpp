#include "calendar/understanding/EventKindStore.h"

namespace tessel::calendar {

EventKindStore &EventKindStore::shared()
{
    static EventKindStore store;
    return store;
}

EventKind EventKindStore::kind(const Occurrence &) const
{
    return m_kindForTesting.value_or(EventKind::meeting);
}

void EventKindStore::resolve(const QList<Occurrence> &)
{
    ++m_resolveCalls;
}

} // namespace tessel::calendar
