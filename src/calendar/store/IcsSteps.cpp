/*
 * Adds up work until the limit or the stop ends it for good.
 */
#include "calendar/store/IcsSteps.h"

namespace tessel::calendar {

IcsSteps::IcsSteps(qint64 limit, const std::atomic<bool> *stop) : m_limit(limit), m_stop(stop) {}

bool IcsSteps::take(qint64 n)
{
    if (m_spent) return false;
    m_taken += n;
    if (m_stop && m_stop->load(std::memory_order_relaxed)) {
        m_spent = m_stopped = true;
        return false;
    }
    // Under a limit of 3, the third single step passes and the fourth fails.
    if (m_taken > m_limit) m_spent = true;
    return !m_spent;
}

} // namespace tessel::calendar
