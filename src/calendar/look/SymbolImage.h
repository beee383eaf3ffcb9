#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace tessel::calendar {

// The calendar window's bundled symbols: one-colour SVGs drawn in any colour, the symbol's shape
// filled with it and everything else left clear, at the painter's pixel ratio. The window's views
// name them as the design does ("sparkles", "sun.horizon"); they live in ":/icons/symbols/". Main
// thread.
namespace SymbolImage {
// The resource path of a named symbol.
[[nodiscard]] QString path(const QString &name);
[[nodiscard]] bool exists(const QString &name);
// Draws the named symbol `size` points square, centred in `box`, in `color`; false when no such
// symbol is bundled.
bool draw(QPainter &painter, const QString &name, const QRectF &box, qreal size, const QColor &color);
// The same for an SVG at any resource path.
bool drawFile(QPainter &painter, const QString &file, const QRectF &box, qreal size, const QColor &color);
} // namespace SymbolImage

} // namespace tessel::calendar
