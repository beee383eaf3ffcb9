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

std::optional<AddressSuggest::Suggestion> AddressSuggestStore::suggestion(const Occurrence &) const
{
    return std::nullopt;
}

void AddressSuggestStore::dismiss(const Occurrence &) {}

void AddressSuggestStore::markApplied(const QString &eventID, const QString &original)
{
    m_applied.insert(eventID, original);
    emit changed();
}

void AddressSuggestStore::clearApplied(const QString &eventID)
{
    if (m_applied.remove(eventID) > 0) emit changed();
}

} // namespace tessel::calendar
