/*
 * Stacks widgets vertically, keeping two parallel lists, the items and the gap above each, that
 * must change together. Every height comes from heights(), which least() sums into the column's
 * minimum and setGeometry() uses to place the items, so the size asked for and the placement
 * agree. Adding or taking an item invalidates the layout so that Qt measures it again.
 */
#include "calendar/shell/SectionColumn.h"

#include <QWidget>

#include <algorithm>

namespace tessel::calendar {

SectionColumn::SectionColumn(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

SectionColumn::~SectionColumn()
{
    // Deletes only the layout items; the widgets belong to their parent widget.
    qDeleteAll(m_items);
}

void SectionColumn::addSection(QWidget *section, int gapAbove)
{
    addChildWidget(section);
    m_items.append(new QWidgetItem(section));
    m_gaps.append(gapAbove);
    invalidate();
}

void SectionColumn::addItem(QLayoutItem *item)
{
    m_items.append(item);
    m_gaps.append(0);
    invalidate();
}

QLayoutItem *SectionColumn::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem *SectionColumn::takeAt(int index)
{
    // A null past the end is how Qt's loops over a layout know to stop. The caller owns the item
    // it gets back.
    if (index < 0 || index >= m_items.size()) return nullptr;
    m_gaps.removeAt(index);
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

int SectionColumn::count() const
{
    return int(m_items.size());
}

int SectionColumn::width() const
{
    // Before the first placement the geometry is still invalid, so the parent's width stands in
    // for measuring.
    if (geometry().isValid()) return geometry().width();
    return parentWidget() ? parentWidget()->width() : 0;
}

QList<int> SectionColumn::heights(int width) const
{
    QList<int> heights;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const QLayoutItem *item = m_items[i];
        if (item->isEmpty()) {
            heights.append(0);
            continue;
        }
        const int least = item->minimumSize().height();
        // Keeps the upper bound from falling below the lower one, which std::clamp requires.
        const int most = std::max(least, item->maximumSize().height());
        const int own = i == m_items.size() - 1     ? least
                        : item->hasHeightForWidth() ? item->heightForWidth(width)
                                                    : item->sizeHint().height();
        heights.append(std::clamp(own, least, most));
    }
    return heights;
}

int SectionColumn::least(int width) const
{
    const QList<int> heights = this->heights(width);
    int total = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (!m_items[i]->isEmpty()) total += m_gaps[i] + heights[i];
    return total;
}

QSize SectionColumn::minimumSize() const
{
    return {0, least(width())};
}

QSize SectionColumn::sizeHint() const
{
    return minimumSize();
}

void SectionColumn::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QList<int> heights = this->heights(rect.width());
    // With a 40-pixel section, then a gap of 8 and a last section of at least 100, the least is
    // 148. A height of 200 gives the last one 152; a height of 120 still gives it 100, running
    // past the rectangle.
    const int end = rect.top() + std::max(rect.height(), least(rect.width()));
    int y = rect.top();
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->isEmpty()) continue;
        y += m_gaps[i];
        const int height = i == m_items.size() - 1 ? end - y : heights[i];
        m_items[i]->setGeometry(QRect(rect.left(), y, rect.width(), height));
        y += height;
    }
    // The sections' heights follow the width, and a section may have grown in this turn: when they ask
    // for more than the rectangle, the scroll view around the column's widget asks the column again.
    if (end > rect.top() + rect.height() && parentWidget()) parentWidget()->updateGeometry();
}

} // namespace tessel::calendar
