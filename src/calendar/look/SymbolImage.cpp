/*
 * Draws SVG symbols tinted with the caller's colour. draw turns a name into a resource path and
 * hands over to drawFile, which parses the SVG anew on each call, paints it into an offscreen
 * image and centres that image in the box.
 */
#include "calendar/look/SymbolImage.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace tessel::calendar::SymbolImage {

QString path(const QString &name)
{
    return QStringLiteral(":/icons/symbols/%1.svg").arg(name);
}

bool exists(const QString &name)
{
    return QFile::exists(path(name));
}

bool draw(QPainter &painter, const QString &name, const QRectF &box, qreal size, const QColor &color)
{
    return drawFile(painter, path(name), box, size, color);
}

bool drawFile(QPainter &painter, const QString &file, const QRectF &box, qreal size, const QColor &color)
{
    if (!QFile::exists(file)) return false;
    QSvgRenderer renderer(file);
    if (!renderer.isValid()) return false;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int pixels = std::max(1, int(std::ceil(size * ratio)));
    QImage image(QSize(pixels, pixels), QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, the image's painter works in logical units: size 16 at ratio 2 is a
    // 32-pixel image painted as 0 to 16.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, size, size));
        // SourceIn scales the new colour by the alpha already in the image, so the fill shows just
        // where the SVG painted. This relies on the transparent fill above.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(0, 0, size, size), color);
    }
    painter.drawImage(QPointF(box.center().x() - size / 2, box.center().y() - size / 2), image);
    return true;
}

} // namespace tessel::calendar::SymbolImage
