#include "calendar/grids/PaintedCell.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

PaintedCell::PaintedCell(QWidget *parent) : QWidget(parent) {}

void PaintedCell::prepare()
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    if (pixels.isEmpty()) return;
    if (!m_picture.isNull() && m_picture.size() == pixels && m_picture.devicePixelRatio() == ratio) return;
    m_picture = QPixmap(pixels);
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(Qt::transparent);
    QPainter painter(&m_picture);
    render(painter);
    painter.end();
    // A picture painted on keeps its paint engine (buffers, clip and all) for as long as it lives:
    // tens of kilobytes per cell, hundreds of cells. The cell keeps a copy of the pixels alone.
    m_picture = m_picture.copy();
    m_picture.setDevicePixelRatio(ratio);
    ++m_renders;
}

void PaintedCell::redraw()
{
    m_picture = QPixmap();
    update();
}

void PaintedCell::paintEvent(QPaintEvent *)
{
    prepare();
    if (m_picture.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}

void PaintedCell::resizeEvent(QResizeEvent *)
{
    m_picture = QPixmap();
}

void PaintedCell::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) redraw();
    QWidget::changeEvent(event);
}

void PaintedCell::mousePressEvent(QMouseEvent *event)
{
    if (!m_action || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    event->accept();
}

void PaintedCell::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = false;
    if (rect().contains(event->position().toPoint()) && m_action) m_action();
}

} // namespace tessel::calendar
