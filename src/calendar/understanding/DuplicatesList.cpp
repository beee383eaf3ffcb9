#include "calendar/understanding/DuplicatesList.h"

#include <QApplication>
#include <QHash>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tessel::calendar {

DuplicatesList::DuplicatesList(QWidget *parent) : QScrollArea(parent), m_body(new QWidget)
{
    setObjectName(QStringLiteral("DuplicatesList"));
    setFrameShape(QFrame::NoFrame);
    // The controls take the keyboard, not the view around them.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list sizes its body itself in `place`, so the scroll bar comes and goes with the height.
    setWidgetResizable(false);
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(spacing);
    m_column->setSizeConstraint(QLayout::SetNoConstraint);
    setWidget(m_body);
    // The card's own colour shows through: the scroll view fills its viewport and widget otherwise.
    viewport()->setAutoFillBackground(false);
    m_body->setAutoFillBackground(false);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *to) {
        if (to && m_body->isAncestorOf(to)) showWhole(to);
    });
}

void DuplicatesList::setItems(const QList<Item> &items)
{
    QHash<const QWidget *, qsizetype> wanted;
    for (qsizetype i = 0; i < items.size(); ++i)
        wanted.insert(items[i].widget, i);
    // Those left out go; those kept stay in their order, unless it changed: then they come back in.
    qsizetype lastPlace = -1;
    bool inOrder = true;
    for (qsizetype i = 0; i < m_column->count(); ++i) {
        const qsizetype place = wanted.value(m_column->itemAt(int(i))->widget(), -1);
        if (place < 0) continue;
        inOrder = inOrder && place > lastPlace;
        lastPlace = place;
    }
    for (int i = m_column->count() - 1; i >= 0; --i) {
        QWidget *widget = m_column->itemAt(i)->widget();
        const bool stays = widget && wanted.contains(widget);
        if (stays && inOrder) continue;
        delete m_column->takeAt(i);
        if (widget && !stays) {
            widget->hide();
            widget->deleteLater();
        }
    }
    // Shown one by one while the body is, each new item would lay the whole list out again: the body
    // waits hidden until they are all in.
    bool held = false;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QLayoutItem *there = m_column->itemAt(int(i));
        if (there && there->widget() == items[i].widget) continue;
        if (items[i].widget->isHidden() && m_body->isVisible()) {
            m_body->hide();
            held = true;
        }
        m_column->insertWidget(int(i), items[i].widget, 0, items[i].alignment);
        items[i].widget->show();
    }
    if (held) m_body->show();
}

void DuplicatesList::clear()
{
    setItems({});
}

QList<QWidget *> DuplicatesList::items() const
{
    QList<QWidget *> out;
    for (int i = 0; i < m_column->count(); ++i)
        out << m_column->itemAt(i)->widget();
    return out;
}

int DuplicatesList::fullHeight(int width) const
{
    if (m_column->isEmpty()) return 0;
    if (width <= 0 || !m_column->hasHeightForWidth()) return m_column->totalSizeHint().height();
    return m_column->totalHeightForWidth(width);
}

void DuplicatesList::place(const QRect &frame)
{
    const bool scroll = fullHeight(frame.width()) > frame.height();
    setVerticalScrollBarPolicy(scroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setGeometry(frame);
    const int width = scroll ? frame.width() - verticalScrollBar()->sizeHint().width() : frame.width();
    m_body->resize(std::max(0, width), fullHeight(width));
    // The items stand where they will be drawn now, so a control the keyboard reaches next is
    // scrolled to from its real place.
    m_column->activate();
}

bool DuplicatesList::focusNextPrevChild(bool next)
{
    return QWidget::focusNextPrevChild(next);
}

void DuplicatesList::showWhole(QWidget *control)
{
    QWidget *item = control;
    while (item->parentWidget() && item->parentWidget() != m_body)
        item = item->parentWidget();
    const auto reveal = [this](const QWidget *widget, int room) {
        const QRect there =
            QRect(widget->mapTo(m_body, QPoint(0, 0)), widget->size()).adjusted(0, -room, 0, room);
        const int view = viewport()->height();
        QScrollBar *bar = verticalScrollBar();
        if (there.bottom() >= bar->value() + view) bar->setValue(there.bottom() - view + 1);
        if (there.top() < bar->value()) bar->setValue(there.top());
    };
    if (item != control && item->height() <= viewport()->height()) reveal(item, 0);
    reveal(control, ringRoom);
}

} // namespace tessel::calendar
