#pragma once

#include <QColor>
#include <QtGlobal>

namespace tessel {

// A colour with one value for a light window and one for a dark window, resolved at paint time from
// the appearance source, so a switch to dark recolours a view at its next paint without a rebuild.
// Plain value, any thread.
struct DynamicColor
{
    quint32 light = 0;
    quint32 dark = 0;
    double alpha = 1.0;

    // The colour for the current appearance (Appearance::isDark), or for the given one.
    [[nodiscard]] QColor resolve() const;
    [[nodiscard]] QColor resolve(bool dark) const;
    [[nodiscard]] DynamicColor withAlpha(double opacity) const { return {light, dark, opacity}; }

    bool operator==(const DynamicColor &) const = default;
};

} // namespace tessel
