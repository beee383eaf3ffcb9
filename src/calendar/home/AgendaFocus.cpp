#include "calendar/home/AgendaFocus.h"

#include "calendar/home/AgendaList.h"
#include "calendar/home/BottomBar.h"
#include "calendar/home/HomeButton.h"
#include "platform/TabChain.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QScrollBar>
#include <QVariant>

#include <algorithm>

namespace tessel::calendar {

namespace {
// Where a control out of sight keeps the focus policy it had, until it comes back into sight.
constexpr const char *agendaOwnPolicy = "tesselAgendaOwnFocusPolicy";

// The row (a child of the viewport) that holds `control`.
QWidget *agendaRowOf(QWidget *control, const QWidget *viewport)
{
    QWidget *row = control;
    while (row && row->parentWidget() != viewport)
        row = row->parentWidget();
    return row;
}
} // namespace

AgendaFocus::AgendaFocus(AgendaList &list, BottomBar &bar) : QObject(&list), m_list(&list), m_bar(&bar)
{
    setObjectName(QStringLiteral("AgendaFocus"));
    connect(&list, &AgendaList::rowsLaidOut, this, &AgendaFocus::follow);
    // The bar covers more or less of the list as it moves, grows, or shows its capsule.
    bar.installEventFilter(this);
    if (bar.nowCapsule()) bar.nowCapsule()->installEventFilter(this);
    follow();
}

bool AgendaFocus::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == m_bar || (m_bar && watched == m_bar->nowCapsule())) follow();
        break;
    case QEvent::FocusIn:
        if (auto *control = qobject_cast<QWidget *>(watched);
            control && m_list->viewport()->isAncestorOf(control))
            bringIntoSight(control);
        break;
    case QEvent::KeyPress: {
        // The list's own keys, pressed on a row's control, scroll the list: the list itself is no stop
        // of the walk, and a control (or a list of a card's own) would keep them otherwise.
        auto *key = static_cast<QKeyEvent *>(event);
        const bool listKey = key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown ||
                             key->key() == Qt::Key_Home || key->key() == Qt::Key_End;
        auto *control = qobject_cast<QWidget *>(watched);
        if (!listKey || key->modifiers() != Qt::NoModifier || !m_list || !control ||
            !m_list->viewport()->isAncestorOf(control))
            break;
        QCoreApplication::sendEvent(m_list, event);
        return true;
    }
    case QEvent::FocusOut:
        // The control that had the focus may be out of sight now; a row losing it may be going away.
        QMetaObject::invokeMethod(this, &AgendaFocus::follow, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return false;
}

QRect AgendaFocus::sight() const
{
    QWidget *viewport = m_list->viewport();
    QRect sight = viewport->rect();
    if (m_bar && m_bar->isVisible() && m_bar->parentWidget() &&
        m_bar->parentWidget()->isAncestorOf(viewport)) {
        const int cover = viewport->mapFrom(m_bar->parentWidget(), QPoint(0, m_bar->coverTop())).y();
        sight.setBottom(std::min(sight.bottom(), cover - 1));
    }
    return sight;
}

void AgendaFocus::follow()
{
    if (!m_list) return;
    QWidget *viewport = m_list->viewport();
    // The rows' controls with their own policies back, grouped by row, each row's in its own order.
    QHash<QWidget *, QList<QWidget *>> byRow;
    for (QWidget *w = m_list->nextInFocusChain(); w && w != m_list; w = w->nextInFocusChain()) {
        if (!viewport->isAncestorOf(w)) continue;
        const QVariant own = w->property(agendaOwnPolicy);
        if (own.isValid()) {
            w->setFocusPolicy(Qt::FocusPolicy(own.toInt()));
            w->setProperty(agendaOwnPolicy, QVariant());
        }
        if (w->focusPolicy() & Qt::TabFocus) byRow[agendaRowOf(w, viewport)].append(w);
    }
    // Rows made as the list scrolls come last in the window: Tab takes them in the rows' order, right
    // after the list.
    QList<QWidget *> order;
    for (QWidget *row : m_list->madeRows())
        order += byRow.value(row);
    TabChain::follow(m_list, order);
    for (QWidget *control : std::as_const(order))
        control->installEventFilter(this);
    // Those out of sight wait until the list brings them in; the focused one keeps its place.
    const QRect sight = this->sight();
    for (QWidget *control : std::as_const(order)) {
        const QRect frame(control->mapTo(viewport, QPoint(0, 0)), control->size());
        // A row wholly in sight keeps its own controls in its view (the duplicates card's rows scroll
        // under its header to the one with the focus): each of them is a stop.
        const QWidget *row = agendaRowOf(control, viewport);
        const bool inSight = sight.contains(frame) || (row && sight.contains(row->geometry()));
        if (control->hasFocus() || (inSight && control->isVisibleTo(viewport))) continue;
        control->setProperty(agendaOwnPolicy, int(control->focusPolicy()));
        control->setFocusPolicy(control->focusPolicy() & Qt::ClickFocus ? Qt::ClickFocus : Qt::NoFocus);
    }
}

void AgendaFocus::bringIntoSight(QWidget *control)
{
    QWidget *viewport = m_list->viewport();
    const QRect sight = this->sight();
    QRect frame(control->mapTo(viewport, QPoint(0, 0)), control->size());
    if (sight.height() <= 0 || sight.contains(frame)) return;
    // A row that fits in sight is brought in whole, and keeps the control in its own view from there.
    if (const QWidget *row = agendaRowOf(control, viewport); row && row->height() <= sight.height()) {
        if (sight.contains(row->geometry())) return;
        frame = row->geometry();
    }
    // The least scroll that shows it whole; one taller than the sight shows its top.
    const int by = frame.top() < sight.top() || frame.height() > sight.height()
                       ? frame.top() - sight.top()
                       : frame.bottom() - sight.bottom();
    QScrollBar *scroll = m_list->verticalScrollBar();
    scroll->setValue(scroll->value() + by);
}

} // namespace tessel::calendar
