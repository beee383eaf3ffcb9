/*
 * Draws a day's high and low, right-aligned, above a tinted weather symbol, and measures the same
 * texts to size itself. The constructor copies the forecast, sets the spoken name and, when it is
 * given a callback, adds the click action, tooltip and hand cursor before taking its size from
 * sizeHint. Sizing and painting build the same strings in the same fonts; a change to one must be
 * made in the other, or the text no longer fits the width.
 */
#include "calendar/grids/HeaderWeather.h"

#include "calendar/grids/GridText.h"
#include "calendar/look/Theme.h"
#include "calendar/weather/WeatherFormat.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace tessel::calendar {

namespace {
constexpr double headerWeatherHigh = 14;
constexpr double headerWeatherLow = 12;
constexpr double headerWeatherSpacing = 2;

// The weather symbol's colour by the kind of weather it names.
QColor headerWeatherTint(const QString &symbol)
{
    // The first match wins, so a name holding both "sun" and "rain" gets the sun's amber, not the
    // rain's blue.
    if (symbol.contains(QLatin1String("sun"))) return QColor(0xF5, 0xA6, 0x23);
    if (symbol.contains(QLatin1String("rain")) || symbol.contains(QLatin1String("drizzle")))
        return QColor(0x3A, 0x8D, 0xDE);
    if (symbol.contains(QLatin1String("snow"))) return QColor(0x8E, 0xC9, 0xF0);
    if (symbol.contains(QLatin1String("moon"))) return QColor(0x9B, 0x8C, 0xE8);
    return QColor(0x8E, 0x95, 0xA0);
}

QString headerWeatherSymbolPath(const QString &symbol)
{
    // A symbol without a picture of its own still gets one: the sun when its name contains "sun",
    // otherwise the cloud. The tint is chosen from the original name, not from the picture used.
    const QString exact = QStringLiteral(":/icons/panel/%1.svg").arg(symbol);
    if (QFile::exists(exact)) return exact;
    if (symbol.contains(QLatin1String("sun"))) return QStringLiteral(":/icons/panel/sun.max.fill.svg");
    return QStringLiteral(":/icons/panel/cloud.fill.svg");
}
} // namespace

HeaderWeather::HeaderWeather(const QDate &day, const WeatherDay &weather,
                             std::function<void(const QDate &)> onWeather, QWidget *parent)
    : PaintedCell(parent), m_weather(weather), m_clickable(bool(onWeather))
{
    setAccessibleName(QStringLiteral("Weather, ") + WeatherFormat::spoken(weather));
    if (onWeather) {
        setAction([onWeather, day] { onWeather(day); });
        setToolTip(tip(weather));
        setAccessibleDescription(QStringLiteral("Opens the forecast"));
        setCursor(Qt::PointingHandCursor);
    }
    resize(sizeHint());
}

QString HeaderWeather::tip(const WeatherDay &weather)
{
    QString spoken = WeatherFormat::spoken(weather);
    // The test guards the index: an empty text has no first character to raise.
    if (!spoken.isEmpty()) spoken[0] = spoken[0].toUpper();
    // The chance is a fraction. Rounding matters: 0.29 × 100 comes out just under 29 in binary,
    // and a plain cast would show 28.
    const long percent = std::lround(weather.rain * 100);
    return spoken + QStringLiteral(", ") + QString::number(percent) +
           QStringLiteral("% chance of rain. Click for the forecast.");
}

QSize HeaderWeather::sizeHint() const
{
    const QFont high = GridText::sized(headerWeatherHigh, QFont::Bold);
    const QFont low = GridText::sized(headerWeatherLow, QFont::Medium);
    const double w =
        GridText::fixedDigitsWidth(WeatherFormat::temp(m_weather.high), high) +
        GridText::fixedDigitsWidth(QStringLiteral(" ") + WeatherFormat::temp(m_weather.low), low);
    const double h = QFontMetricsF(high).height() + headerWeatherSpacing + symbolSize;
    // The wider of text and symbol, rounded up so that no fraction of a point is cut off.
    return QSize(int(std::ceil(std::max(w, symbolSize))), int(std::ceil(h)));
}

void HeaderWeather::render(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont high = GridText::sized(headerWeatherHigh, QFont::Bold);
    const QFont low = GridText::sized(headerWeatherLow, QFont::Medium);
    const QString highText = WeatherFormat::temp(m_weather.high);
    const QString lowText = QStringLiteral(" ") + WeatherFormat::temp(m_weather.low);
    const double lineHeight = QFontMetricsF(high).height();
    const double lowWidth = GridText::fixedDigitsWidth(lowText, low);
    const double highWidth = GridText::fixedDigitsWidth(highText, high);
    const double right = width();
    painter.setPen(Theme::muted().resolve(palette()));
    GridText::drawFixedDigits(painter, lowText, QRectF(right - lowWidth, 0, lowWidth, lineHeight),
                              Qt::AlignLeft, low);
    painter.setPen(Theme::ink().resolve(palette()));
    GridText::drawFixedDigits(painter, highText,
                              QRectF(right - lowWidth - highWidth, 0, highWidth, lineHeight), Qt::AlignLeft,
                              high);
    const QRectF symbol(right - symbolSize, lineHeight + headerWeatherSpacing, symbolSize, symbolSize);
    QSvgRenderer renderer(headerWeatherSymbolPath(m_weather.symbol));
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels to stay sharp: at a ratio of 1.5 the 22 points become 33 pixels. The
    // ratio set on the image lets the drawing below keep using points.
    QImage image(QSize(int(std::ceil(symbolSize * ratio)), int(std::ceil(symbolSize * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        renderer.render(&p, QRectF(0, 0, symbolSize, symbolSize));
        // SourceIn keeps the symbol's shape and replaces its colour. It needs this separate
        // transparent image: on the widget itself the fill would also colour the background behind
        // the symbol.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(0, 0, symbolSize, symbolSize), headerWeatherTint(m_weather.symbol));
    }
    painter.drawImage(symbol.topLeft(), image);
}

} // namespace tessel::calendar
