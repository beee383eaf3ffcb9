#include "menubar/kit/TintedSymbol.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace tessel::menubar::TintedSymbol {

namespace {
QImage tintedSymbolImage(QPainter &painter, const QString &path, qreal size)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return {};
    qreal dpr = 1;
    if (painter.device()) dpr = std::max<qreal>(1, painter.device()->devicePixelRatioF());
    const int pixels = std::max(1, int(std::ceil(size * dpr)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, pixels, pixels));
    p.end();
    image.setDevicePixelRatio(dpr);
    return image;
}

QRectF tintedSymbolTarget(const QRectF &box, qreal size)
{
    return {box.center().x() - size / 2, box.center().y() - size / 2, size, size};
}
} // namespace

bool exists(const QString &path)
{
    return QFile::exists(path);
}

void draw(QPainter &painter, const QString &path, const QRectF &box, qreal size, const QColor &tint)
{
    QImage image = tintedSymbolImage(painter, path, size);
    if (image.isNull()) return;
    QPainter tinter(&image);
    tinter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tinter.fillRect(image.rect(), tint);
    tinter.end();
    painter.drawImage(tintedSymbolTarget(box, size), image);
}

void drawInColour(QPainter &painter, const QString &path, const QRectF &box, qreal size)
{
    const QImage image = tintedSymbolImage(painter, path, size);
    if (!image.isNull()) painter.drawImage(tintedSymbolTarget(box, size), image);
}

} // namespace tessel::menubar::TintedSymbol
