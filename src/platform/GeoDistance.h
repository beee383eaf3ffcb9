#pragma once

namespace tessel {

// The distance between two places on the Earth's surface, for every caller that compares places
// (the weather's "same place" test, travel): the haversine great-circle distance on a sphere of the
// Earth's mean radius. Coordinates in degrees; pure, any thread.
namespace GeoDistance {
inline constexpr double earthRadiusMetres = 6371008.8;
// Metres along the great circle from (lat1, lon1) to (lat2, lon2). Not a number when any coordinate is
// not finite.
[[nodiscard]] double metres(double lat1, double lon1, double lat2, double lon2);
} // namespace GeoDistance

} // namespace tessel
