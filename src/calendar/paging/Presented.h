#pragma once

#include <memory>

namespace tessel::calendar {

// The offset a pager shows on screen at this moment, also in the middle of a settle, so a slide that
// begins during an animation continues from where the content visibly is. A plain box: writing it
// notifies nobody. Shared by one pager and its probe; main thread.
struct Presented
{
    double value = 0.0;
};

// The animator's per-frame callback that keeps a `Presented` filled with the animated offset.
struct PresentedProbe
{
    std::shared_ptr<Presented> box;
    void operator()(double value) const
    {
        if (box) box->value = value;
    }
};

} // namespace tessel::calendar
