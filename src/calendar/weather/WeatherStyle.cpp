/*
 * Turns a symbol name into painted pixels: the name picks a bundled SVG and a look, the SVG text
 * is recoloured layer by layer when the look is a palette, and the rendered image is centred in
 * the caller's box. The file is read again on each draw, and no state is kept between calls except
 * the compiled colour pattern. A null image paints nothing.
 */
#include "calendar/weather/WeatherStyle.h"

#include "calendar/look/Theme.h"
#include "platform/SvgImage.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>

namespace tessel::calendar::WeatherStyle {

namespace {
// The panel folder wins when both hold the symbol. The weather path comes back unchecked, so a
// missing file shows up only when it is opened or asked about through `exists`.
QString weatherStylePath(const QString &symbol)
{
    const QString sky = QStringLiteral(":/icons/panel/") + symbol + QStringLiteral(".svg");
    if (QFile::exists(sky)) return sky;
    return QStringLiteral(":/icons/weather/") + symbol + QStringLiteral(".svg");
}

QByteArray weatherStyleSource(const QString &symbol)
{
    QFile file(weatherStylePath(symbol));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Every colour in the opening tags of a layer ("class=\"primary\"") becomes `colour`.
QByteArray weatherStyleRecolour(const QByteArray &svg, const char *layer, const QColor &colour)
{
    static const QRegularExpression hex(QStringLiteral("#[0-9A-Fa-f]{6}"));
    const QString name = colour.name(QColor::HexRgb);
    QString text = QString::fromUtf8(svg);
    const QString marker = QStringLiteral("class=\"") + QLatin1String(layer) + QLatin1Char('"');
    // A matched colour and `name` are both seven characters long, so the text keeps its length and
    // `at` still points at the same marker after the replacement; searching from `at + 1` then
    // finds the next tag.
    for (qsizetype at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, at + 1)) {
        const qsizetype open = text.lastIndexOf(QLatin1Char('<'), at);
        const qsizetype close = text.indexOf(QLatin1Char('>'), at);
        if (open < 0 || close < 0) break;
        QString tag = text.mid(open, close - open);
        tag.replace(hex, name);
        text.replace(open, close - open, tag);
    }
    return text.toUtf8();
}

void weatherStylePut(QPainter &painter, const QImage &image, const QRectF &box, qreal size)
{
    if (image.isNull()) return;
    painter.drawImage(QRectF(box.center().x() - size / 2, box.center().y() - size / 2, size, size), image);
}

bool weatherStyleHasAny(const QString &name, std::initializer_list<const char *> fragments)
{
    for (const char *fragment : fragments)
        if (name.contains(QLatin1String(fragment))) return true;
    return false;
}
} // namespace

Look look(const QString &symbol)
{
    const QString name = symbol.toLower();
    Look result;
    result.rendering = weatherStyleHasAny(name, {"cloud", "fog", "smoke", "haze", "wind"})
                           ? Rendering::palette
                           : Rendering::multicolor;
    // The order decides for mixed names: "cloud.sun.rain" turns yellow because "sun" is tested
    // before "rain".
    if (weatherStyleHasAny(name, {"bolt", "sun", "moon"}))
        result.accent = {0xFAB800, 0xFAB800}; // sRGB 0.98, 0.72, 0
    else if (weatherStyleHasAny(name, {"rain", "drizzle"}))
        result.accent = {0x2985ED, 0x2985ED}; // sRGB 0.16, 0.52, 0.93
    else if (weatherStyleHasAny(name, {"snow", "sleet"}))
        result.accent = Theme::ink2();
    else
        result.accent = Theme::muted();
    return result;
}

bool exists(const QString &symbol)
{
    return QFile::exists(weatherStylePath(symbol));
}

void draw(QPainter &painter, const QString &symbol, const QRectF &box, qreal size, bool dark)
{
    const Look style = look(symbol);
    if (style.rendering == Rendering::multicolor) return drawInColour(painter, symbol, box, size);
    QByteArray svg = weatherStyleSource(symbol);
    svg = weatherStyleRecolour(svg, "primary", Theme::muted().resolve(dark));
    svg = weatherStyleRecolour(svg, "secondary", style.accent.resolve(dark));
    weatherStylePut(painter, SvgImage::render(painter, svg, size), box, size);
}

void drawInColour(QPainter &painter, const QString &symbol, const QRectF &box, qreal size)
{
    weatherStylePut(painter, SvgImage::render(painter, weatherStyleSource(symbol), size), box, size);
}

void drawTinted(QPainter &painter, const QString &symbol, const QRectF &box, qreal size, const QColor &tint)
{
    QImage image = SvgImage::render(painter, weatherStyleSource(symbol), size);
    if (image.isNull()) return;
    QPainter tinter(&image);
    // SourceIn keeps the alpha already in the image and replaces only the colour, so soft edges
    // stay soft.
    tinter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The painter counts in logical units: an image of 40 pixels at ratio 2 is filled as 20 by 20.
    tinter.fillRect(QRectF(QPointF(0, 0), QSizeF(image.size()) / image.devicePixelRatio()), tint);
    tinter.end();
    weatherStylePut(painter, image, box, size);
}

} // namespace tessel::calendar::WeatherStyle
