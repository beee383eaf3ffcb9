#include "calendar/assistant/AddressSuggestStore.h"

#include "platform/Defaults.h"

namespace tessel::calendar {

AddressSuggestStore &AddressSuggestStore::shared()
{
    static AddressSuggestStore store;
    return store;
}

bool AddressSuggestStore::autoOn()
{
    return Defaults::standard().boolOr(QLatin1String(autoKey), true);
}

void AddressSuggestStore::autoFill(CalendarStore &)
{
    ++m_autoFillCalls;
}

} // namespace tessel::calendar
