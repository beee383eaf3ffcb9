#pragma once

#include "platform/DynamicColor.h"

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace tessel::calendar {

// How weather symbols are drawn. The sky symbols ("cloud.sun.fill", bundled under ":/icons/panel/",
// which the tray panel draws too) have a primary layer (the cloud) and a secondary one (sun, moon,
// rain, snow, bolt); the sheet's and primer's glyphs ("arrow.up", "drop", "sunrise", under
// ":/icons/weather/") are one colour, or their own colours. Main thread (painting).
namespace WeatherStyle {
enum class Rendering { multicolor, palette };
struct Look
{
    Rendering rendering = Rendering::multicolor;
    DynamicColor accent;
    bool operator==(const Look &) const = default;
};

// The weather look of a symbol: palette rendering for clouds, fog, smoke, haze and wind, else the
// symbol's own colours; the accent is yellow for a bolt, sun or moon, blue for rain or drizzle, the
// secondary ink for snow or sleet, muted otherwise (first match, by fragment of the lower-cased name).
[[nodiscard]] Look look(const QString &symbol);
[[nodiscard]] bool exists(const QString &symbol);
// The symbol in its weather look: in palette rendering the primary layer muted and the secondary in
// the accent; in multicolour its own colours. Centred in `box`, `size` square.
void draw(QPainter &painter, const QString &symbol, const QRectF &box, qreal size, bool dark);
// In the symbol's own colours, whatever its look.
void drawInColour(QPainter &painter, const QString &symbol, const QRectF &box, qreal size);
// Every drawn pixel in `tint`.
void drawTinted(QPainter &painter, const QString &symbol, const QRectF &box, qreal size, const QColor &tint);
} // namespace WeatherStyle

} // namespace tessel::calendar
