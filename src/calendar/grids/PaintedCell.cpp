#include "calendar/grids/PaintedCell.h"

#include <QHash>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPair>

#include <cmath>

namespace tessel::calendar {

PaintedCell::PaintedCell(QWidget *parent) : QWidget(parent) {}

void PaintedCell::prepare()
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    if (pixels.isEmpty()) return;
    if (!m_picture.isNull() && m_picture.size() == pixels && m_picture.devicePixelRatio() == ratio) return;
    // Cells are drawn on canvases the main thread keeps, one for each size (rounded up to 32 pixels),
    // and each cell keeps a copy of its own pixels: a painter begun on a fresh picture makes a paint
    // engine of its own (buffers, clip and all, tens of kilobytes kept for as long as the picture
    // lives), and making one for each of hundreds of cells was most of a page's drawing. A canvas near
    // the cell's own size, not one large one: the engine's clips and fills cost by the canvas's height.
    // A cell drawn while another is being drawn (from its drawing) gets a canvas of its own. The
    // kept ones live as long as the process: their engines hold fonts, which must not outlive the
    // application object.
    constexpr int step = 32;
    constexpr int keptCanvases = 24;
    static auto *canvases = new QHash<QPair<int, int>, QImage>;
    static int drawing = 0; // cells being drawn now: the kept canvases are not touched meanwhile
    const QPair<int, int> key((pixels.width() + step - 1) / step, (pixels.height() + step - 1) / step);
    QImage own;
    QImage *canvas = &own;
    if (drawing == 0) {
        if (!canvases->contains(key) && canvases->size() >= keptCanvases) canvases->clear();
        canvas = &(*canvases)[key];
    }
    if (canvas->isNull())
        *canvas = QImage(QSize(key.first * step, key.second * step), QImage::Format_ARGB32_Premultiplied);
    canvas->setDevicePixelRatio(ratio);
    ++drawing;
    QPainter painter(canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRectF(0, 0, pixels.width() / ratio + 1, pixels.height() / ratio + 1), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setClipRect(rect());
    render(painter);
    painter.end();
    --drawing;
    m_picture = QPixmap::fromImage(canvas->copy(QRect(QPoint(0, 0), pixels)));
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

void PaintedCell::hideEvent(QHideEvent *event)
{
    // A view not shown keeps no pixels: a week of busy days holds thousands of blocks, each with a
    // picture of its own.
    m_picture = QPixmap();
    QWidget::hideEvent(event);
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
