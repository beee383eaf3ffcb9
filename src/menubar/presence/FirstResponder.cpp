/*
 * Remembers which widget lost the keyboard to the menu bar, along with its selection, so that an
 * edit command can still reach it. An application-wide event filter records the widget on focus
 * out and queues the return of the selection on focus in. When send runs, it picks the target
 * through responder, restores focus and selection first, and only then looks for a receiver and
 * invokes the slot.
 */
#include "menubar/presence/FirstResponder.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

namespace tessel::menubar {

namespace {
bool responderIsMenu(const QObject *object)
{
    return qobject_cast<const QMenuBar *>(object) || qobject_cast<const QMenu *>(object);
}

// The line edit a widget types into: itself, or the one inside a spin box or an editable combo box.
QLineEdit *responderEdit(QWidget *widget)
{
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) return edit;
    if (auto *combo = qobject_cast<QComboBox *>(widget)) return combo->lineEdit();
    // Reached by a spin box only; its editor is a direct child, so a deeper search is not needed.
    if (qobject_cast<QAbstractSpinBox *>(widget))
        return widget->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    return nullptr;
}

// Expects a normalized signature such as "cut()"; inherited methods count too.
bool responderHas(const QObject *object, const QByteArray &signature)
{
    return object && object->metaObject()->indexOfMethod(signature.constData()) >= 0;
}
} // namespace

FirstResponder::FirstResponder(QObject *parent) : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance()) app->installEventFilter(this);
}

FirstResponder::~FirstResponder()
{
    if (QCoreApplication *app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool FirstResponder::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::FocusOut || type == QEvent::FocusIn) && watched->isWidgetType() &&
        static_cast<QFocusEvent *>(event)->reason() == Qt::MenuBarFocusReason && !responderIsMenu(watched)) {
        // Seen before the widget's own handling: a line edit has not dropped its selection yet.
        if (type == QEvent::FocusOut)
            lend(static_cast<QWidget *>(watched));
        else if (watched == m_lent)
            QMetaObject::invokeMethod(this, &FirstResponder::giveSelectionBack, Qt::QueuedConnection);
    }
    // Never consumes the event, so the widget still handles its own focus change.
    return false;
}

void FirstResponder::lend(QWidget *widget)
{
    // Recorded even with nothing selected, since responder needs the widget; a start of -1 then
    // means there is no selection to return.
    m_lent = widget;
    m_selectionStart = -1;
    QLineEdit *edit = responderEdit(widget);
    if (!edit || !edit->hasSelectedText()) return;
    m_lentText = edit->text();
    m_selectionStart = edit->selectionStart();
    m_selectionLength = int(edit->selectionLength());
    m_cursor = edit->cursorPosition();
}

QLineEdit *FirstResponder::lentEdit() const
{
    return m_lent ? responderEdit(m_lent) : nullptr;
}

// Works once per loan: the start is cleared before the checks. A selection made meanwhile, or
// changed text, wins over the saved one. With three characters selected from position 2, a saved
// cursor of 5 gives setSelection(2, 3), and a cursor of 2 gives setSelection(5, -3).
void FirstResponder::giveSelectionBack()
{
    QLineEdit *edit = lentEdit();
    const int start = m_selectionStart;
    m_selectionStart = -1;
    if (!edit || start < 0 || edit->hasSelectedText() || edit->text() != m_lentText) return;
    // Selected backwards, the cursor sits at the start; the selection is given back the same way round.
    if (m_cursor == start)
        edit->setSelection(start + m_selectionLength, -m_selectionLength);
    else
        edit->setSelection(start, m_selectionLength);
}

QWidget *FirstResponder::responder() const
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && !responderIsMenu(focus)) return focus;
    if (!m_lent || !m_lent->isVisible() || !m_lent->isEnabled()) return nullptr;
    // The lent widget counts only in the window the keyboard is in, so a command never lands in
    // another window.
    const QWidget *window = qobject_cast<QMenuBar *>(focus) ? focus->window() : QApplication::activeWindow();
    return m_lent->window() == window ? m_lent.data() : nullptr;
}

bool FirstResponder::send(const char *slot)
{
    QWidget *target = responder();
    if (!target) return false;
    if (target == m_lent) {
        // The menu bar leaves its keyboard mode as the widget takes the keyboard back.
        if (QApplication::focusWidget() != target) target->setFocus(Qt::MenuBarFocusReason);
        // Called directly because the slot below needs the selection now; the call queued by the
        // focus event then finds the start at -1 and does nothing.
        giveSelectionBack();
    }
    const QByteArray signature = QByteArray(slot) + QByteArrayLiteral("()");
    QObject *receiver = nullptr;
    // A spin box has selectAll() itself and receives it, while "cut" goes to its line edit.
    if (QLineEdit *edit = responderEdit(target); edit && !responderHas(target, signature)) receiver = edit;
    for (QWidget *widget = target; widget && !receiver; widget = widget->parentWidget()) {
        if (responderHas(widget, signature)) receiver = widget;
        // Stops at the window, as parentWidget would otherwise lead from a dialog into its owner.
        if (widget->isWindow()) break;
    }
    // The line edit was chosen without checking for the slot, so it is checked here.
    if (!receiver || !responderHas(receiver, signature)) return false;
    return QMetaObject::invokeMethod(receiver, slot);
}

} // namespace tessel::menubar
