#pragma once

#include <QColor>
#include <QtGlobal>

class QPalette;
class QWidget;

namespace tessel {

// A colour with one value for a light window and one for a dark window. It is kept as the pair and
// resolved at paint time from the palette's window lightness, so a switch to a dark palette
// recolours a view at its next paint without anything being rebuilt. Plain value, any thread.
struct DynamicColor
{
    quint32 light = 0;
    quint32 dark = 0;
    double alpha = 1.0;

    // True when a palette's window colour is dark (lightness below the middle).
    [[nodiscard]] static bool isDark(const QPalette &palette);
    // The colour for that palette, or (no argument) for the shared appearance source.
    [[nodiscard]] QColor resolve(const QPalette &palette) const;
    [[nodiscard]] QColor resolve() const;
    // The colour for the scheme the widget shows (`Appearance::isDarkFor`): its window's own choice,
    // else the desktop's.
    [[nodiscard]] QColor resolve(const QWidget *widget) const;
    [[nodiscard]] QColor resolve(bool dark) const;
    // The same pair at another opacity (0 is fully clear).
    [[nodiscard]] DynamicColor withAlpha(double opacity) const { return {light, dark, opacity}; }

    bool operator==(const DynamicColor &) const = default;
};

} // namespace tessel
