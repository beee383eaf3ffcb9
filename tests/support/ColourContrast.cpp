/*
 * Linearises each colour's sRGB channels, weighs them into one luminance and divides the lighter
 * by the darker, so the order of the arguments does not matter.
 */
#include "ColourContrast.h"

#include <algorithm>
#include <cmath>

namespace tessel::test {

namespace {
double relativeLuminance(const QColor &colour)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}
} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double one = relativeLuminance(a);
    const double two = relativeLuminance(b);
    // White on black gives 1.05 / 0.05 = 21.
    return (std::max(one, two) + 0.05) / (std::min(one, two) + 0.05);
}

} // namespace tessel::test
