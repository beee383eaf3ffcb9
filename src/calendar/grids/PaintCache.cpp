/*
 * Draws a widget into a pixmap of device pixels and copies that to the screen until the size or
 * pixel ratio differs or `drop` empties it.
 */
#include "calendar/grids/PaintCache.h"

#include <QPainter>
#include <QWidget>

#include <cmath>

namespace tessel::calendar {

void PaintCache::prepare(const QWidget &widget, const std::function<void(QPainter &)> &draw)
{
    const qreal ratio = widget.devicePixelRatioF();
    const QSize pixels(int(std::ceil(widget.width() * ratio)), int(std::ceil(widget.height() * ratio)));
    if (pixels.isEmpty()) return;
    if (!m_picture.isNull() && m_picture.size() == pixels && m_picture.devicePixelRatio() == ratio) return;
    m_picture = QPixmap(pixels);
    // Set before the painter begins, so `draw` works in the widget's own coordinates, not in
    // device pixels.
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(Qt::transparent);
    QPainter p(&m_picture);
    draw(p);
    ++m_draws;
}

void PaintCache::paint(QWidget &widget, const std::function<void(QPainter &)> &draw)
{
    prepare(widget, draw);
    if (m_picture.isNull()) return;
    QPainter painter(&widget);
    painter.drawPixmap(0, 0, m_picture);
}

} // namespace tessel::calendar
