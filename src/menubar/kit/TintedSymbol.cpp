/*
 * Renders an SVG into an image, then draws that into a square centred in the box; draw() recolours
 * the image first, drawInColour() leaves it as rendered.
 */
#include "menubar/kit/TintedSymbol.h"

#include "platform/SvgImage.h"

#include <QFile>
#include <QImage>
#include <QPainter>

namespace tessel::menubar::TintedSymbol {

namespace {
// A size of 16 in a 20 by 20 box at the origin gives a square at (2, 2).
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
    QImage image = SvgImage::render(painter, path, size);
    if (image.isNull()) return;
    QPainter tinter(&image);
    // SourceIn keeps the image's own alpha, so the fill colours the symbol and leaves transparent
    // pixels clear.
    tinter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tinter.fillRect(image.rect(), tint);
    tinter.end();
    painter.drawImage(tintedSymbolTarget(box, size), image);
}

void drawInColour(QPainter &painter, const QString &path, const QRectF &box, qreal size)
{
    const QImage image = SvgImage::render(painter, path, size);
    if (!image.isNull()) painter.drawImage(tintedSymbolTarget(box, size), image);
}

} // namespace tessel::menubar::TintedSymbol
