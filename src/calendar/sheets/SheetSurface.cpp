/*
 * Paints one filled rectangle, rounded or square, with an optional border. The roles are stored
 * unresolved and turned into colours on each paint, so a repaint picks up the current palette.
 */
#include "calendar/sheets/SheetSurface.h"

#include "calendar/sheets/SheetLook.h"

#include <QPainter>

namespace tessel::calendar {

SheetSurface::SheetSurface(const DynamicColor &fill, std::optional<DynamicColor> border, qreal radius,
                           QWidget *parent)
    : QWidget(parent), m_fill(fill), m_border(border), m_radius(radius)
{
}

SheetSurface *SheetSurface::rule(QWidget *parent)
{
    auto *line = new SheetSurface(Theme::line(), std::nullopt, 0, parent);
    line->setFixedHeight(1);
    // Stretches across a layout while the height stays at the 1 pixel fixed above.
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}

void SheetSurface::setFill(const DynamicColor &fill)
{
    m_fill = fill;
    update();
}

void SheetSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(SheetLook::color(m_fill, this));
    painter.setPen(m_border ? QPen(SheetLook::color(*m_border, this), 1) : Qt::NoPen);
    // Only a border needs the half-pixel inset. Applied to a rule, it would leave a height of 1 -
    // 0.5 - 0.5 = 0.
    const QRectF box = m_border ? QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5) : QRectF(rect());
    if (m_radius > 0)
        painter.drawRoundedRect(box, m_radius, m_radius);
    else
        painter.drawRect(box);
}

} // namespace tessel::calendar
