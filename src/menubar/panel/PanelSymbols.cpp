#include "menubar/panel/PanelSymbols.h"

#include "platform/SvgImage.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace tessel::menubar::PanelSymbols {

namespace {
QString panelSymbolPath(const QString &name)
{
    return QStringLiteral(":/icons/panel/") + name + QStringLiteral(".svg");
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
    QImage image = SvgImage::render(painter, panelSymbolPath(name), size);
    if (image.isNull()) return;
    QPainter tinter(&image);
    tinter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tinter.fillRect(image.rect(), tint);
    tinter.end();
    painter.drawImage(panelSymbolTarget(box, size), image);
}

void drawInColour(QPainter &painter, const QString &name, const QRectF &box, qreal size)
{
    const QImage image = SvgImage::render(painter, panelSymbolPath(name), size);
    if (!image.isNull()) painter.drawImage(panelSymbolTarget(box, size), image);
}

} // namespace tessel::menubar::PanelSymbols
