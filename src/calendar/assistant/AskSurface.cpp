/*
 * Fills a rounded rectangle and, when a border colour is set, strokes an outline over its rim. The
 * setters only store values and schedule a repaint.
 */
#include "calendar/assistant/AskSurface.h"

#include <QPainter>
#include <QPainterPath>

namespace tessel::calendar {

AskSurface::AskSurface(DynamicColor fill, qreal radius, QWidget *parent)
    : QWidget(parent), m_fill(fill), m_radius(radius)
{
}

void AskSurface::setFill(DynamicColor fill)
{
    m_fill = fill;
    update();
}

void AskSurface::setBorder(std::optional<DynamicColor> color, qreal width)
{
    m_border = color;
    m_borderWidth = width;
    update();
}

void AskSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, m_radius, m_radius);
    painter.fillPath(shape, m_fill.resolve(palette()));
    if (!m_border) return;
    const qreal half = m_borderWidth / 2;
    painter.setPen(QPen(m_border->resolve(palette()), m_borderWidth));
    // The stroke's centre line runs half a width in, so its radius shrinks by that half to stay
    // concentric: 18 with a width of 1 gives 17.5. The floor of 0 covers borders wider than twice
    // the radius.
    painter.drawRoundedRect(box.adjusted(half, half, -half, -half), std::max<qreal>(0, m_radius - half),
                            std::max<qreal>(0, m_radius - half));
}

} // namespace tessel::calendar
