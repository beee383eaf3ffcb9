/*
 * Paints one symbol or dot in a widget of fixed size, resolving its colour at each paint so that a
 * changed palette needs no new mark.
 */
#include "calendar/understanding/DuplicatesMark.h"

#include "calendar/understanding/DuplicatesPaint.h"

#include <QPainter>

#include <cmath>

namespace tessel::calendar {

DuplicatesMark::DuplicatesMark(const QString &symbol, qreal size, const DynamicColor &role, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_role(role)
{
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
}

void DuplicatesMark::setBaseline(qreal ascent)
{
    m_ascent = ascent;
    setFixedSize(int(std::ceil(m_size)), int(std::ceil(std::max(ascent, m_size))));
    update();
}

void DuplicatesMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An ascent of 10 with a size of 7 puts the box at 3, its bottom at 10; an ascent no greater
    // than the size centres it in the height.
    const qreal top = m_ascent > m_size ? m_ascent - m_size : (height() - m_size) / 2;
    const QRectF box(0, top, m_size, m_size);
    const QColor ink = m_role.resolve(palette());
    if (m_symbol == QLatin1String("circle.fill")) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(box);
        return;
    }
    DuplicatesPaint::drawSymbol(painter, m_symbol, box, m_size, ink);
}

} // namespace tessel::calendar
