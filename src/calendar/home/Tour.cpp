#include "calendar/home/Tour.h"

namespace tessel::calendar {

Tour &Tour::shared()
{
    static Tour *tour = new Tour;
    return *tour;
}

void Tour::start()
{
    ++m_starts;
    m_step = 0;
}

std::optional<int> Tour::index() const
{
    if (m_step < 0) return std::nullopt;
    return m_step;
}

} // namespace tessel::calendar
