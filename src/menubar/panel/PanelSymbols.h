#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace tessel::menubar {

// The small symbols of the menu bar panel ("chevron.left", "plus", "gearshape", "bell.slash",
// "video.fill", the weather's), bundled as SVGs under ":/icons/panel/". A symbol is drawn tinted in one
// colour, or in its own colours for the weather's multicolour symbols. Main thread.
namespace PanelSymbols {
[[nodiscard]] bool exists(const QString &name);
// Draws the symbol centred in `box` at `size` points square; nothing when the symbol is unknown.
void draw(QPainter &painter, const QString &name, const QRectF &box, qreal size, const QColor &tint);
void drawInColour(QPainter &painter, const QString &name, const QRectF &box, qreal size);
} // namespace PanelSymbols

} // namespace tessel::menubar
