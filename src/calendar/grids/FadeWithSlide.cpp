/*
 * Turns a slide's offset into an opacity that falls linearly, alike in both directions.
 */
#include "calendar/grids/FadeWithSlide.h"

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

double FadeWithSlide::opacity(double x) const
{
    if (!active || pageWidth <= 0) return 1;
    // With a page 800 wide, x = -100 gives 1 - 100 / 400 = 0.75; beyond 400 the maximum holds it
    // at 0.
    return std::max(0.0, 1 - std::abs(x) / (0.5 * pageWidth));
}

} // namespace tessel::calendar
