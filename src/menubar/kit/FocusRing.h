#pragma once

#include <QRectF>

class QPainter;
class QWidget;

namespace tessel::menubar {

// The keyboard focus ring of the face's own controls: a 2-pixel line in the palette's accent just
// inside `shape` (a rounded rectangle of `radius`), drawn only while `widget` has the focus.
//
// A control whose face reaches its edge in the accent (a filled capsule, the picked day's outline)
// would hide the ring in it: it draws that face in `faceInside`, which leaves the ring a gap of its own
// while the control has the focus.
namespace FocusRing {
inline constexpr qreal width = 2.0;
inline constexpr qreal gap = 2.0;
void paint(QPainter &painter, const QWidget &widget, const QRectF &shape, qreal radius);
// `shape` less the ring and its gap on every side while `widget` has the focus; else `shape`.
[[nodiscard]] QRectF faceInside(const QWidget &widget, const QRectF &shape);
} // namespace FocusRing

} // namespace tessel::menubar
