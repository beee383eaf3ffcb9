/*
 * Breaks items into rows, in one pass that measures and another that positions. `sizeFor` answers
 * the size hint and the height for a width, and `setGeometry` applies what `places` computes. Both
 * passes must break rows by the same rule, or the height reserved would not match the rows laid
 * out.
 */
#include "calendar/assistant/FlowLayout.h"

#include <QWidget>

#include <limits>

namespace tessel::calendar {

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent)
{
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items. Taking the first one until null comes back empties the list while
    // deleting them.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize FlowLayout::sizeFor(std::optional<int> width) const
{
    const qint64 limit = width ? *width : std::numeric_limits<int>::max();
    const int gap = spacing();
    qint64 x = 0, y = 0, h = 0, w = 0;
    if (m_items.isEmpty()) return QSize(0, 0);
    for (const QLayoutItem *item : m_items) {
        const QSize size = item->sizeHint();
        // With a limit of 100, a gap of 8 and three items of 40 by 20, the second ends at 88 and
        // fits; the third would end at 136 and starts a row at y 28, for a size of 88 by 48. The
        // test on `x` keeps a too wide item from leaving an empty row before it.
        if (x > 0 && x + size.width() > limit) {
            y += h + gap;
            x = 0;
            h = 0;
        }
        x += size.width() + gap;
        h = std::max<qint64>(h, size.height());
        // `x` already includes the gap after the item, which is not part of the row's width.
        w = std::max<qint64>(w, x - gap);
    }
    return QSize(int(std::min(limit, w)), int(y + h));
}

QList<QRect> FlowLayout::places(const QRect &rect) const
{
    QList<QRect> out;
    const int gap = spacing();
    int x = rect.x(), y = rect.y(), h = 0;
    for (const QLayoutItem *item : m_items) {
        const QSize size = item->sizeHint();
        if (x > rect.x() && x + size.width() > rect.x() + rect.width()) {
            y += h + gap;
            x = rect.x();
            h = 0;
        }
        out.append(QRect(QPoint(x, y), size));
        h = std::max(h, size.height());
        x += size.width() + gap;
    }
    return out;
}

QSize FlowLayout::sizeHint() const
{
    return sizeFor(std::nullopt);
}

// Width and height are maximised separately, so the widest and the tallest item may be different
// ones.
QSize FlowLayout::minimumSize() const
{
    QSize widest(0, 0);
    for (const QLayoutItem *item : m_items)
        widest = widest.expandedTo(item->sizeHint());
    return widest;
}

int FlowLayout::heightForWidth(int width) const
{
    return sizeFor(width).height();
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QList<QRect> at = places(rect);
    // `places` returns one rectangle per item in list order, so one index serves both.
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items.at(i)->setGeometry(at.at(i));
}

} // namespace tessel::calendar
