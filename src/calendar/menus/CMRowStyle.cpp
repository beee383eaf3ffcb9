#include "calendar/menus/CMRowStyle.h"

#include "calendar/look/Theme.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace tessel::calendar {

void CMRowStyle::paint(QPainter &painter, const QRectF &row, bool dark) const
{
    if (!lit) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::accentSoft().resolve(dark));
    painter.drawRoundedRect(row, radius, radius);
    painter.restore();
}

bool CMRowStyle::drawSymbol(QPainter &painter, const QString &name, const QRectF &box, const QColor &color)
{
    const QString path = QStringLiteral(":/icons/menu/%1.svg").arg(name);
    if (!QFile::exists(path)) return false;
    QSvgRenderer renderer(path);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal side = std::min(box.width(), box.height());
    QImage image(QSize(int(std::ceil(side * ratio)), int(std::ceil(side * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        renderer.render(&p, QRectF(0, 0, side, side));
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(0, 0, side, side), color);
    }
    painter.drawImage(QPointF(box.center().x() - side / 2, box.center().y() - side / 2), image);
    return true;
}

} // namespace tessel::calendar
