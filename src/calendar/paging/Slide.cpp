/*
 * Works out the end of a slide: `page` picks the step from the projected offset, `settle` the
 * motion there.
 */
#include "calendar/paging/Slide.h"

#include <algorithm>
#include <cmath>

namespace tessel::calendar::Slide {

double project(double velocity, double rate)
{
    return velocity / 1000.0 * rate / (1.0 - rate);
}

int page(double now, double velocity, double pageWidth, double rate)
{
    // On 800-point pages the threshold is 280: released at -40 with -500, the projection is -40 -
    // 249.5 = -289.5, so +1.
    const double projected = now + project(velocity, rate);
    if (std::isnan(projected)) return 0;
    if (projected < -stepShare * pageWidth) return +1;
    if (projected > stepShare * pageWidth) return -1;
    return 0;
}

Spring::Motion settle(double from, double to, double velocity, bool reduceMotion)
{
    if (reduceMotion) return Spring::Motion::easeOut(reducedSeconds);
    // Within a point of the target the division would explode, so it stays 0.
    double relative = 0.0;
    if (std::abs(to - from) > 1.0 && std::isfinite(velocity))
        relative = std::clamp(velocity / (to - from), -settleVelocityBound, settleVelocityBound);
    return Spring::Motion::spring(1.0, settleStiffness, settleDamping, relative);
}

} // namespace tessel::calendar::Slide
