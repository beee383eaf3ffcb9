/*
 * Clicks a button on Return or Enter, ignoring the keypad modifier that keypad Enter carries;
 * auto-repeats are accepted without another click.
 */
#include "platform/EnterPress.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace tessel::EnterPress {

bool take(QAbstractButton &button, QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier)) return false;
    // A held key presses once.
    if (!event->isAutoRepeat()) button.click();
    event->accept();
    return true;
}

} // namespace tessel::EnterPress
