#include "menubar/settings/ChangePlace.h"

#include "calendar/shell/NoticeToast.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

namespace tessel::menubar {

namespace {
// What the handling of an input queued runs within this many rounds of the queue after it: a menu's
// action queued once the menu is gone, and what that queued in turn.
constexpr int changePlaceQueuedRounds = 2;

bool changePlaceInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}
} // namespace

ChangePlace::ChangePlace(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

QWidget *ChangePlace::now() const
{
    if (!m_input) return nullptr;
    if (QWidget *window = noticeWindow(m_input)) return window;
    // A popup of its own, opened from no window: the window that keeps the keyboard meanwhile.
    return noticeWindow(QApplication::activeWindow());
}

QWidget *ChangePlace::noticeWindow(QWidget *widget)
{
    for (QWidget *window = widget ? widget->window() : nullptr; window;) {
        if (window->findChild<calendar::NoticeToast *>()) return window;
        QWidget *opener = window->parentWidget();
        window = opener ? opener->window() : nullptr;
    }
    return nullptr;
}

bool ChangePlace::eventFilter(QObject *watched, QEvent *event)
{
    // The window system's own window gets the input first and hands it to a widget: the widget counts.
    if (changePlaceInput(event->type()) && watched->isWidgetType()) {
        m_input = static_cast<QWidget *>(watched);
        forgetAfterQueued(++m_gen, changePlaceQueuedRounds);
    }
    return QObject::eventFilter(watched, event);
}

void ChangePlace::forgetAfterQueued(quint64 gen, int rounds)
{
    // Queued behind what the handling queues: a newer input keeps its own place.
    QMetaObject::invokeMethod(
        this,
        [this, gen, rounds] {
            if (gen != m_gen) return;
            if (rounds > 1)
                forgetAfterQueued(gen, rounds - 1);
            else
                m_input = nullptr;
        },
        Qt::QueuedConnection);
}

} // namespace tessel::menubar
