#include "calendar/understanding/DuplicatesList.h"

#include <QApplication>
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

void DuplicatesList::add(QWidget *item, Qt::Alignment alignment)
{
    m_column->addWidget(item, 0, alignment);
    item->show();
}

void DuplicatesList::clear()
{
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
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
