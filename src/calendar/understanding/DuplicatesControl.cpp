/*
 * Remembers at each focus-in whether the keyboard brought the focus, which `keyboardFocused` then
 * reads, and offers each key press to `EnterPress` before the button's own handling.
 */
#include "calendar/understanding/DuplicatesControl.h"

#include "platform/EnterPress.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace tessel::calendar {

DuplicatesControl::DuplicatesControl(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QRectF DuplicatesControl::ringFrame() const
{
    return QRectF(rect()).adjusted(-3, -3, 3, 3);
}

qreal DuplicatesControl::ringRadius() const
{
    return 6;
}

void DuplicatesControl::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Set anew each time: focus that comes back because its window became active counts as not
    // from the keyboard.
    m_keyboardFocus =
        reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void DuplicatesControl::keyPressEvent(QKeyEvent *event)
{
    if (!EnterPress::take(*this, event)) QAbstractButton::keyPressEvent(event);
}

} // namespace tessel::calendar
