/*
 * Paints a filled circle with an optional outline and a centred symbol, and takes clicks by
 * distance from the centre. A new face is only stored and a repaint scheduled, so the colours
 * follow the palette in force at each paint.
 */
#include "calendar/assistant/AskRoundButton.h"

#include "calendar/look/SymbolImage.h"

#include <QPainter>

namespace tessel::calendar {

AskRoundButton::AskRoundButton(const QString &symbol, int diameter, qreal symbolSize, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_diameter(diameter), m_symbolSize(symbolSize)
{
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void AskRoundButton::setFace(const Face &face)
{
    m_face = face;
    update();
}

void AskRoundButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    painter.setPen(Qt::NoPen);
    QColor fill = m_face.fill.resolve(palette());
    if (isDown()) fill = fill.darker(108);
    painter.setBrush(fill);
    painter.drawEllipse(box);
    if (m_face.border) {
        painter.setPen(QPen(m_face.border->resolve(palette()), 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel in on each side, the 1-wide pen covers the outermost ring; centred on the
        // edge itself, its outer half would be clipped.
        painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    SymbolImage::draw(painter, m_symbol, box, m_symbolSize, m_face.symbol.resolve(palette()));
}

bool AskRoundButton::hitButton(const QPoint &pos) const
{
    const QPointF centre = QRectF(rect()).center();
    const QPointF d = QPointF(pos) - centre;
    // At a diameter of 32, a point 16 from the centre still hits, while a corner, about 22.6 away,
    // does not.
    return d.x() * d.x() + d.y() * d.y() <= (m_diameter / 2.0) * (m_diameter / 2.0);
}

} // namespace tessel::calendar
