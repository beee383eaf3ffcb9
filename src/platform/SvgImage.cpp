/*
 * Loads an SVG from a path or from bytes and draws it through one shared helper onto a transparent
 * square image.
 */
#include "platform/SvgImage.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace tessel::SvgImage {

namespace {
QImage svgImageFrom(QPainter &painter, QSvgRenderer &renderer, qreal size)
{
    if (!renderer.isValid()) return {};
    qreal dpr = 1;
    if (painter.device()) dpr = std::max<qreal>(1, painter.device()->devicePixelRatioF());
    // Rounding up keeps a fractional size from losing its edge: 15 at ratio 1.5 is 22.5, so 23
    // pixels.
    const int pixels = std::max(1, int(std::ceil(size * dpr)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, pixels, pixels));
    p.end();
    // Set after painting, so the painter above worked in device pixels, not logical ones.
    image.setDevicePixelRatio(dpr);
    return image;
}
} // namespace

QImage render(QPainter &painter, const QString &path, qreal size)
{
    QSvgRenderer renderer(path);
    return svgImageFrom(painter, renderer, size);
}

QImage render(QPainter &painter, const QByteArray &svg, qreal size)
{
    QSvgRenderer renderer(svg);
    return svgImageFrom(painter, renderer, size);
}

} // namespace tessel::SvgImage
