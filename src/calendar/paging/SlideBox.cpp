/*
 * Stores the offset before signalling, so listeners read the new value.
 */
#include "calendar/paging/SlideBox.h"

namespace tessel::calendar {

void SlideBox::setX(double x)
{
    if (m_x == x) return;
    m_x = x;
    emit xChanged(x);
}

} // namespace tessel::calendar
