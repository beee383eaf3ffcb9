#include "platform/GeoDistance.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessel::GeoDistance {

double metres(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double radians = std::numbers::pi / 180.0;
    const double phi1 = lat1 * radians;
    const double phi2 = lat2 * radians;
    const double dPhi = (lat2 - lat1) * radians;
    const double dLambda = (lon2 - lon1) * radians;
    const double sinPhi = std::sin(dPhi / 2);
    const double sinLambda = std::sin(dLambda / 2);
    const double h = sinPhi * sinPhi + std::cos(phi1) * std::cos(phi2) * sinLambda * sinLambda;
    // Rounding can push h a hair past 1 for antipodes; asin of more than 1 is not a number.
    return 2 * earthRadiusMetres * std::asin(std::sqrt(std::clamp(h, 0.0, 1.0)));
}

} // namespace tessel::GeoDistance
