#pragma once

#include "platform/Spring.h"

namespace tessel::calendar {

// The physics shared by everything that pages by sliding. Offsets are points along the pager's
// axis, positive toward the previous page; a step of +1 is the next page; velocities are points per
// second with the sign of the offset they change. Pure functions, any thread.
namespace Slide {
// The default decay rate of a release's projection.
inline constexpr double pageRate = 0.998;
// A page step is taken once the projected offset passes this share of a page.
inline constexpr double stepShare = 0.35;
// A settle's initial velocity, in distances per second, stays within this bound.
inline constexpr double settleVelocityBound = 12.0;
// The settle spring: critically damped with a natural period of 0.38 s.
inline constexpr double settleStiffness = 273.39624379748915;
inline constexpr double settleDamping = 33.06939635357677;
// Under reduce motion every settle is this ease-out.
inline constexpr double reducedSeconds = 0.18;

// How much further a release at `velocity` carries: velocity / 1000 * rate / (1 - rate).
[[nodiscard]] double project(double velocity, double rate = pageRate);
// The page step a release at offset `now` with `velocity` takes on pages `pageWidth` wide.
[[nodiscard]] int page(double now, double velocity, double pageWidth, double rate = pageRate);
// The motion that carries an offset from `from` to `to`, starting at `velocity`.
[[nodiscard]] Spring::Motion settle(double from, double to, double velocity, bool reduceMotion);
} // namespace Slide

} // namespace tessel::calendar
