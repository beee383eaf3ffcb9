#pragma once

#include "platform/DynamicColor.h"

#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace tessel::calendar {

// How a weather symbol is drawn: symbols with a cloud, fog, smoke, haze or wind in their name in the
// muted ink; the others (a plain sun, moon or snowflake) in their accent: yellow for a bolt, sun or
// moon, blue for rain or drizzle, the secondary ink for snow or sleet, muted otherwise. The bundled
// symbols are one colour, so the accent stands for the symbol's own colours. A least stand-in until
// the weather views are built. Main thread.
namespace WeatherStyle {
[[nodiscard]] bool palette(const QString &symbol);
[[nodiscard]] DynamicColor accent(const QString &symbol);
// The colour the symbol is drawn in.
[[nodiscard]] DynamicColor tint(const QString &symbol);
// Draws the named symbol `size` square centred in `box`; false when it is not bundled.
bool draw(QPainter &painter, const QString &symbol, const QRectF &box, qreal size, const QWidget *widget);
} // namespace WeatherStyle

} // namespace tessel::calendar
