#include "calendar/assistant/AddressSuggestStore.h"

namespace tessel::calendar {

AddressSuggestStore &AddressSuggestStore::shared()
{
    static AddressSuggestStore store;
    return store;
}

void AddressSuggestStore::autoFill(CalendarStore &)
{
    ++m_autoFillCalls;
}

} // namespace tessel::calendar
