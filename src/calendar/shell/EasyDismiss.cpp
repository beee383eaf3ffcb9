/*
 * Watches the application's events while a sheet shows and runs the close action when one should
 * dismiss it. eventFilter() serves two installations: on the sheet, whose show and hide switch the
 * wider filter on and off, and on the application, for presses and input-method events. A press
 * goes through classify(), place() and the host's cover check, and EasyDismissRule::closes()
 * decides.
 */
#include "calendar/shell/EasyDismiss.h"

#include "calendar/shell/SheetHost.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>

namespace tessel::calendar {

EasyDismiss::EasyDismiss(QWidget *sheet, SheetHost *host, std::function<void()> close)
    : QObject(sheet), m_sheet(sheet), m_host(host), m_close(std::move(close))
{
    sheet->installEventFilter(this);
    // A sheet that is already visible sends no further show event, so watching starts here.
    watch(sheet->isVisible());
}

EasyDismiss::~EasyDismiss()
{
    watch(false);
}

void EasyDismiss::watch(bool on)
{
    // Repeated calls change nothing, so show and hide may arrive more than once. Without an
    // application object, as late in shutdown, there is nothing to filter.
    if (on == m_watching || !QCoreApplication::instance()) return;
    m_watching = on;
    if (on)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

EasyDismissRule::Event EasyDismiss::classify(const QEvent *event)
{
    using EasyDismissRule::Event;
    if (event->type() == QEvent::MouseButtonPress)
        return static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton ? Event::click
                                                                                   : Event::otherKey;
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        // Only these four modifiers disqualify Escape; others, such as the keypad flag, are
        // ignored.
        const Qt::KeyboardModifiers four =
            Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
        if (key->key() == Qt::Key_Escape && !(key->modifiers() & four)) return Event::escape;
    }
    return Event::otherKey;
}

EasyDismissRule::Place EasyDismiss::place(const QWidget *receiver) const
{
    using EasyDismissRule::Place;
    if (!receiver || !m_sheet) return Place::elsewhere;
    // isAncestorOf() does not look past a window's edge, so a popup or dialog opened from the
    // sheet counts as elsewhere.
    if (receiver == m_sheet || m_sheet->isAncestorOf(receiver)) return Place::thisSheet;
    if (receiver->window() == m_sheet->window()) return Place::windowBehind;
    return Place::elsewhere;
}

bool EasyDismiss::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_sheet && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        watch(event->type() == QEvent::Show);
        return false;
    }
    // The application filter also sees objects that are not widgets, such as the window handle
    // that a press reaches before its widget. Only the delivery to a widget counts.
    if (!m_sheet || QThread::currentThread() != thread() || !watched->isWidgetType()) return false;
    auto *receiver = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::InputMethod && place(receiver) == EasyDismissRule::Place::thisSheet) {
        // An event with an empty preedit, sent when text is committed or dropped, ends the
        // composing state.
        m_composing = !static_cast<QInputMethodEvent *>(event)->preeditString().isEmpty();
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::MouseButtonPress) return false;
    // An event the sheet left alone travels on to its parents; it was decided where it began.
    if (receiver != m_sheet && receiver->isAncestorOf(m_sheet)) return false;
    const EasyDismissRule::Event what = classify(event);
    if (what == EasyDismissRule::Event::otherKey) return false;
    // A host that is already gone counts as not covering the sheet.
    const bool covered = m_host && m_host->covered(m_sheet);
    if (!EasyDismissRule::closes(what, place(receiver), covered, m_composing)) return false;
    if (m_close) {
        // The action may delete the sheet and this watcher with it.
        const std::function<void()> close = m_close;
        close();
    }
    // No member may be touched after close(), since this object may be gone. Returning true keeps
    // a click from also acting on what lies behind the sheet.
    return true;
}

} // namespace tessel::calendar
