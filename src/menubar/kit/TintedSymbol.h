#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace tessel::menubar {

// Draws a bundled SVG symbol (a resource path such as ":/icons/panel/plus.svg") centred in a box at a
// square size in points, rendered at the painter's device pixel ratio so it stays sharp when scaled:
// tinted in one colour (the SVG's shape keeps, its colours are replaced), or in its own colours.
// Nothing is drawn for a path that is not a valid SVG. Main thread.
namespace TintedSymbol {
[[nodiscard]] bool exists(const QString &path);
void draw(QPainter &painter, const QString &path, const QRectF &box, qreal size, const QColor &tint);
void drawInColour(QPainter &painter, const QString &path, const QRectF &box, qreal size);
} // namespace TintedSymbol

} // namespace tessel::menubar
