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

} // namespace tessel::calendar
