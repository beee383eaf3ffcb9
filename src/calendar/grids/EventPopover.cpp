/*
 * Shows one occurrence at a time in a popup, as an editor or a card, and tells a dismissal by the
 * user from a close by the caller. `show` builds the content and the popup, then filters the whole
 * application's events while it is up. The filter notes an outside press before the popup handles
 * it, and turns two keys into a hide; the popup's own signal then clears the state and passes the
 * noted press on. `close` empties `m_popup` and raises `m_quiet` before it hides, so that path
 * reports nothing.
 */
#include "calendar/grids/EventPopover.h"

#include "calendar/detail/EventDetailView.h"
#include "calendar/menus/CMPopover.h"
#include "calendar/sheets/EventInspector.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace tessel::calendar {

EventPopover::EventPopover(CalendarStore &store, Hooks hooks, QObject *parent)
    : QObject(parent), m_store(store), m_hooks(std::move(hooks))
{
}

EventPopover::~EventPopover()
{
    // Raised before the delete, so a signal from the popup as it goes down emits nothing from an
    // object being destroyed.
    m_quiet = true;
    delete m_popup.data();
}

CMPopover *EventPopover::popup() const
{
    return m_popup.data();
}

bool EventPopover::isShown() const
{
    return m_popup && m_popup->isVisible();
}

QWidget *EventPopover::content() const
{
    return m_popup ? m_popup->content() : nullptr;
}

void EventPopover::show(const Occurrence &occurrence, bool editing, const QRect &anchor,
                        QWidget *parentWidget)
{
    close();
    m_editing = editing;
    QWidget *content = nullptr;
    if (editing) {
        content = new EventInspector(
            m_store, occurrence, false,
            [this] {
                if (m_hooks.details) m_hooks.details();
            },
            [this] {
                if (m_hooks.close) m_hooks.close();
            });
    } else {
        content = new EventDetailView(EventDetailView::Setup{&m_store}, occurrence, nullptr, true);
    }
    auto *popup = new CMPopover(content, parentWidget);
    m_popup = popup;
    connect(popup, &CMPopover::dismissed, this, [this, popup] {
        // A replaced popup lives on until its deferred delete, so its late signal must not clear
        // the state of its successor.
        if (m_quiet || m_popup != popup) return;
        qApp->removeEventFilter(this);
        m_popup = nullptr;
        popup->deleteLater();
        // Taken out before the emit: a slot may call `show` again, which starts with an empty
        // record.
        const std::optional<Outside> outside = m_outside;
        m_outside.reset();
        emit dismissed(outside);
    });
    m_outside.reset();
    qApp->installEventFilter(this);
    popup->popUp(anchor, true);
}

void EventPopover::close()
{
    qApp->removeEventFilter(this);
    if (!m_popup) return;
    CMPopover *old = m_popup;
    m_popup = nullptr;
    m_quiet = true;
    old->hide();
    m_quiet = false;
    old->deleteLater();
}

bool EventPopover::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_popup) return false;
    const bool press = event->type() == QEvent::MouseButtonPress;
    if ((press || event->type() == QEvent::MouseButtonDblClick) && watched == m_popup) {
        // A press outside a popup goes to the popup, which closes; remember where it fell. The second
        // press of a double click reaches the popup only as the double click itself.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The position is in the popup's own coordinates: a press at (-5, 10) lies left of it and
        // is noted, one at (5, 10) is not.
        if (!m_popup->rect().contains(mouse->position().toPoint()))
            m_outside = Outside{mouse->globalPosition().toPoint(), !press};
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || (widget != m_popup && !m_popup->isAncestorOf(widget))) return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool escape = key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
    const bool closeKey = key->key() == Qt::Key_W && key->modifiers() == Qt::ControlModifier;
    if (!escape && !closeKey) return false;
    // A dismissal like a click outside.
    m_popup->hide();
    // The key is consumed, so the focused field doesn't get it too. The hide may already have
    // emptied `m_popup`, so it must not be used from here on.
    return true;
}

} // namespace tessel::calendar
