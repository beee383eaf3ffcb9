#include "calendar/weather/WeatherStyle.h"

#include "calendar/look/SymbolImage.h"
#include "calendar/look/Theme.h"

#include <QWidget>

namespace tessel::calendar::WeatherStyle {

namespace {
bool weatherNameHas(const QString &symbol, std::initializer_list<const char *> fragments)
{
    const QString name = symbol.toLower();
    for (const char *fragment : fragments) {
        if (name.contains(QLatin1String(fragment))) return true;
    }
    return false;
}
} // namespace

bool palette(const QString &symbol)
{
    return weatherNameHas(symbol, {"cloud", "fog", "smoke", "haze", "wind"});
}

DynamicColor accent(const QString &symbol)
{
    if (weatherNameHas(symbol, {"bolt", "sun", "moon"})) return {0xFAB800, 0xFAB800};
    if (weatherNameHas(symbol, {"rain", "drizzle"})) return {0x2985ED, 0x2985ED};
    if (weatherNameHas(symbol, {"snow", "sleet"})) return Theme::ink2();
    return Theme::muted();
}

DynamicColor tint(const QString &symbol)
{
    return palette(symbol) ? Theme::muted() : accent(symbol);
}

bool draw(QPainter &painter, const QString &symbol, const QRectF &box, qreal size, const QWidget *widget)
{
    const DynamicColor colour = tint(symbol);
    const QColor resolved = widget ? colour.resolve(widget->palette()) : colour.resolve();
    if (SymbolImage::draw(painter, symbol, box, size, resolved)) return true;
    return SymbolImage::drawFile(painter, QStringLiteral(":/icons/panel/%1.svg").arg(symbol), box, size,
                                 resolved);
}

} // namespace tessel::calendar::WeatherStyle
