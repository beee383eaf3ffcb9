/*
 * Paints a single shape in colours fetched from callbacks during the paint itself. The fill
 * callback must be set, since it is called unchecked, while an empty border callback or a zero
 * width means no border. The setters shown here only store, so a later change appears at the next
 * paint.
 */
#include "calendar/look/ThemedShape.h"

#include <QPainter>
#include <QPainterPath>

namespace tessel::calendar {

ThemedShape::ThemedShape(ColorSource fill, QWidget *parent) : QWidget(parent), m_fill(std::move(fill))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void ThemedShape::setBorder(ColorSource color, qreal width)
{
    m_border = std::move(color);
    m_borderWidth = width;
}

void ThemedShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect());
    // The inner radius shrinks with the inset, so a radius of 12 with a border of 2 gives 10 and
    // an even band around the corners.
    const auto shapeOf = [this](const QRectF &r, qreal inset) {
        QPainterPath path;
        if (m_radius < 0)
            path.addEllipse(r);
        else if (m_radius == 0)
            path.addRect(r);
        else
            path.addRoundedRect(r, qMax<qreal>(0, m_radius - inset), qMax<qreal>(0, m_radius - inset));
        return path;
    };
    painter.setPen(Qt::NoPen);
    if (m_border && m_borderWidth > 0) {
        // Border inside the shape: the outer shape in the border colour, the inset shape in the fill.
        painter.fillPath(shapeOf(outer, 0), m_border().resolve(palette()));
        const QRectF inner = outer.adjusted(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
        // Source mode replaces the border colour instead of blending over it, so a translucent
        // fill is not tinted by the border.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillPath(shapeOf(inner, m_borderWidth), m_fill().resolve(palette()));
        return;
    }
    painter.fillPath(shapeOf(outer, 0), m_fill().resolve(palette()));
}

} // namespace tessel::calendar
