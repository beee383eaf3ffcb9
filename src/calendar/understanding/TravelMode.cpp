#include "calendar/understanding/TravelMode.h"

namespace tessel::calendar {

TravelMode &TravelMode::shared()
{
    static TravelMode *mode = new TravelMode;
    return *mode;
}

std::optional<TravelMode::Kind> TravelMode::kind(const Occurrence &occurrence) const
{
    const auto it = m_kinds.constFind(occurrence.id);
    if (it == m_kinds.cend()) return std::nullopt;
    return *it;
}

std::optional<QString> TravelMode::provider(const Occurrence &occurrence)
{
    Q_UNUSED(occurrence);
    return std::nullopt;
}

} // namespace tessel::calendar
