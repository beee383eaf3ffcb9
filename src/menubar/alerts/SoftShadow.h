#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>

namespace tessel::menubar {

// Soft drop shadows for the alert views, drawn once per layout and kept as images.
namespace SoftShadow {
// The shape filled with `color` and blurred (a Gaussian of about `radius` / 2, three box passes).
// The image's top-left corner belongs at the shape's bounding top-left minus `radius` in x and y.
[[nodiscard]] QImage make(const QPainterPath &shape, const QColor &color, qreal radius);
} // namespace SoftShadow

} // namespace tessel::menubar
