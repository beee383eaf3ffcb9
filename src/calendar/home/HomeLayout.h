#pragma once

#include <QSizeF>

#include <optional>

namespace tessel::calendar {

// How the home view picks its arrangement from its measured size and what the platform answers: the
// wide layout from 900 points on a desktop (640 elsewhere), the medium layout between 640 and 900
// off the desktop, the sideways-phone layout on a phone held sideways or wherever the vertical size
// class is compact, the portrait layout otherwise. Pure rules over one value; any thread.
struct HomeLayout
{
    enum class Kind { portrait, medium, wide, sidewaysPhone };
    enum class SizeClass { compact, regular };

    static constexpr double wideWidth = 900;
    static constexpr double mediumWidth = 640;
    static constexpr double sidewaysHeightBelow = 560;

    // What the platform answers: a desktop, a phone, and the vertical size class (none: unset).
    struct Platform
    {
        bool isMac = true;
        bool isPhone = false;
        std::optional<SizeClass> verticalSizeClass;
        bool operator==(const Platform &) const = default;
    };

    Platform platform;
    QSizeF size;       // the last measured size, zero before the first measurement
    bool wide = false; // the last measured width reached the wide threshold

    // The width from which `wide` holds: 900 on a desktop, 640 elsewhere.
    [[nodiscard]] double threshold() const;
    // `wide` for a newly measured width; a width that is not a number is never wide.
    [[nodiscard]] bool wideFor(double width) const;
    // Whether a width is wide yet narrower than 900 off the desktop: the medium layout's band.
    [[nodiscard]] bool mediumFor(double width, bool wideNow) const;
    [[nodiscard]] bool sidewaysPhone() const;
    // The larger touch-sized controls: everywhere but the wide layout.
    [[nodiscard]] bool touchChrome() const;
    [[nodiscard]] Kind kind() const;
};

} // namespace tessel::calendar
