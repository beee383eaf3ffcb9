#pragma once

#include <QColor>

class QPalette;
class QWidget;

namespace tessel {

// The update kit's secondary text colour, resolved from the palette when it is painted: on a dark
// palette white at 0.68 opacity, otherwise black at 0.66.
namespace RKUpdateInk {
[[nodiscard]] QColor secondary(const QPalette &palette);
// Sets `label`'s text colour to the secondary ink of its current palette.
void applySecondary(QWidget *label);
// A link colour readable on the palette's window: a light blue on dark, the palette's own on light.
void applyLink(QWidget *label);
} // namespace RKUpdateInk

} // namespace tessel
