/*
 * Places child items in rows with a running x, a row top y and a row height h. sizeThatFits()
 * answers the size questions and placements() yields the rectangles that setGeometry() applies.
 * Both walk the items by the same wrapping rule, so a change to one belongs in the other too, or
 * the reported height no longer fits the rows.
 */
#include "calendar/shell/FlowRow.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

FlowRow::FlowRow(qreal spacing, QWidget *parent) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowRow::~FlowRow()
{
    // The layout owns its items, but deleting a widget's item leaves the widget itself alive.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowRow::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowRow::itemAt(int index) const
{
    // Qt walks a layout by index until it gets null, so an index out of range must not fail.
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem *FlowRow::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSizeF FlowRow::sizeThatFits(qreal width) const
{
    const qreal w = width;
    qreal x = 0;
    qreal y = 0;
    qreal h = 0;
    for (const QLayoutItem *item : m_items) {
        const QSize size = item->sizeHint();
        const qreal cw = size.width();
        const qreal ch = size.height();
        // In a width of 100 with spacing 5, items of 40 and 50 end at 95 and share a row; the next
        // starts at 100, so one of 30 wraps. `x > 0` keeps a row's first item from wrapping,
        // however wide it is.
        const bool wraps = x > 0 && x + cw > w;
        if (wraps) {
            y = y + m_spacing + h;
            h = ch;
        } else {
            h = std::max(h, ch);
        }
        x = (wraps ? 0 : x) + m_spacing + std::min(w, cw);
    }
    return {w, y + h};
}

QList<QRectF> FlowRow::placements(const QRectF &bounds) const
{
    QList<QRectF> out;
    qreal x = bounds.left();
    qreal y = bounds.top();
    qreal h = 0;
    for (const QLayoutItem *item : m_items) {
        const QSize size = item->sizeHint();
        const qreal cw = size.width();
        const qreal ch = size.height();
        if (x > bounds.left() && x + cw > bounds.right()) {
            x = bounds.left();
            y = y + h + m_spacing;
            h = 0;
        }
        out.append(QRectF(x, y, std::min(bounds.width(), cw), ch));
        h = std::max(h, ch);
        x = x + m_spacing + std::min(bounds.width(), cw);
    }
    return out;
}

QSize FlowRow::sizeHint() const
{
    const QSizeF size = sizeThatFits(unconstrainedWidth);
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

QSize FlowRow::minimumSize() const
{
    // The row sets no lower limit, so its parent can shrink freely.
    return {0, 0};
}

int FlowRow::heightForWidth(int width) const
{
    return int(std::ceil(sizeThatFits(width).height()));
}

void FlowRow::setGeometry(const QRect &rect)
{
    // The base class records the rectangle that geometry() returns.
    QLayout::setGeometry(rect);
    const QList<QRectF> places = placements(QRectF(rect));
    // placements() returns one rectangle per item in the same order, so the index fits both lists.
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items[i]->setGeometry(places[i].toRect());
}

} // namespace tessel::calendar
