#pragma once

namespace tessel::calendar {

// How opaque a layer that fades with a slide is: 1 at rest, 0 once the slide has covered half a
// page (1 when inactive). A plain value; any thread.
struct FadeWithSlide
{
    bool active = false;
    double pageWidth = 0;

    [[nodiscard]] double opacity(double x) const;
};

} // namespace tessel::calendar
