#pragma once

#include <QRectF>

class QPainter;
class QWidget;

namespace tessel::menubar {

// The keyboard focus ring of the face's own controls: a 2-pixel line in the palette's accent just
// inside `shape` (a rounded rectangle of `radius`), drawn only while `widget` has the focus.
namespace FocusRing {
inline constexpr qreal width = 2.0;
void paint(QPainter &painter, const QWidget &widget, const QRectF &shape, qreal radius);
} // namespace FocusRing

} // namespace tessel::menubar
