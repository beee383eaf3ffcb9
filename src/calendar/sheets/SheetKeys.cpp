/*
 * Turns key events that reach the sheet into its two actions. One lookup, actionFor, serves both
 * stages: a ShortcutOverride is accepted to claim the key, and the KeyPress that follows runs the
 * action.
 */
#include "calendar/sheets/SheetKeys.h"

#include <QKeyEvent>
#include <QWidget>

namespace tessel::calendar {

SheetKeys::SheetKeys(QWidget *sheet, std::function<void()> cancel, std::function<void()> confirm)
    : QObject(sheet), m_sheet(sheet), m_cancel(std::move(cancel)), m_confirm(std::move(confirm))
{
    sheet->installEventFilter(this);
}

const std::function<void()> *SheetKeys::actionFor(const QEvent *event) const
{
    // The cast is unchecked: call this only for key events, as eventFilter does by testing the
    // type first.
    const auto *key = static_cast<const QKeyEvent *>(event);
    // The keypad's Enter carries KeypadModifier, so that one passes; Shift+Return or Ctrl+Escape
    // finds no action.
    if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier) return nullptr;
    if (key->key() == Qt::Key_Escape && m_cancel) return &m_cancel;
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_confirm) return &m_confirm;
    return nullptr;
}

bool SheetKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_sheet) return false;
    if (event->type() == QEvent::ShortcutOverride && actionFor(event)) {
        // Delivered as a key press, not taken by a window shortcut.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        if (const std::function<void()> *action = actionFor(event)) {
            (*action)();
            return true;
        }
    }
    return false;
}

} // namespace tessel::calendar
