#include "menubar/panel/PanelSymbols.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace tessel::menubar::PanelSymbols {

namespace {
QString panelSymbolPath(const QString &name)
{
    return QStringLiteral(":/icons/panel/") + name + QStringLiteral(".svg");
}

QImage panelSymbolImage(QPainter &painter, const QString &name, qreal size)
{
    QSvgRenderer renderer(panelSymbolPath(name));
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

QRectF panelSymbolTarget(const QRectF &box, qreal size)
{
    return {box.center().x() - size / 2, box.center().y() - size / 2, size, size};
}
} // namespace

bool exists(const QString &name)
{
    return QFile::exists(panelSymbolPath(name));
}

void draw(QPainter &painter, const QString &name, const QRectF &box, qreal size, const QColor &tint)
{
    QImage image = panelSymbolImage(painter, name, size);
    if (image.isNull()) return;
    QPainter tinter(&image);
    tinter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tinter.fillRect(image.rect(), tint);
    tinter.end();
    painter.drawImage(panelSymbolTarget(box, size), image);
}

void drawInColour(QPainter &painter, const QString &name, const QRectF &box, qreal size)
{
    const QImage image = panelSymbolImage(painter, name, size);
    if (!image.isNull()) painter.drawImage(panelSymbolTarget(box, size), image);
}

} // namespace tessel::menubar::PanelSymbols
