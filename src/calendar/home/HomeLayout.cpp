/*
 * Sorts the home view into one of four layouts from its size, platform and wide flag.
 */
#include "calendar/home/HomeLayout.h"

#include <cmath>

namespace tessel::calendar {

double HomeLayout::threshold() const
{
    return platform.isMac ? wideWidth : mediumWidth;
}

// NaN is turned away by name; a width equal to the threshold is already wide.
bool HomeLayout::wideFor(double width) const
{
    if (std::isnan(width)) return false;
    return width >= threshold();
}

bool HomeLayout::mediumFor(double width, bool wideNow) const
{
    return wideNow && width < wideWidth && !platform.isMac;
}

// A compact vertical size class decides alone; otherwise a height of 0 does not count as sideways.
bool HomeLayout::sidewaysPhone() const
{
    if (platform.verticalSizeClass == SizeClass::compact) return true;
    return platform.isPhone && size.height() < size.width() && size.height() > 0 &&
           size.height() < sidewaysHeightBelow;
}

bool HomeLayout::touchChrome() const
{
    return !wide || (size.width() < wideWidth && !platform.isMac);
}

// Order matters: sideways wins even when wide is set, and medium comes before wide because it
// needs that flag too.
HomeLayout::Kind HomeLayout::kind() const
{
    if (sidewaysPhone()) return Kind::sidewaysPhone;
    if (mediumFor(size.width(), wide)) return Kind::medium;
    if (wide) return Kind::wide;
    return Kind::portrait;
}

} // namespace tessel::calendar
