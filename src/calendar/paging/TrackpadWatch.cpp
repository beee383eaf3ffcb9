/*
 * Filters the application's wheel events, runs them through the touchpad stream and hands the
 * result to the subclass's `wheel`. Show, hide and reparent events on the area make `follow` add
 * or remove the application filter. While the stream is open, each event restarts the idle timer,
 * whose timeout sends the closing event to the window remembered in `m_streamWindow`.
 */
#include "calendar/paging/TrackpadWatch.h"

#include "calendar/paging/TrackpadWheel.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace tessel::calendar {

namespace {
constexpr int streamIdleMs = int(TouchpadStream::idle * 1000);
} // namespace

TrackpadWatch::TrackpadWatch(QWidget *area, QObject *parent) : QObject(parent), m_area(area)
{
    m_idle.setSingleShot(true);
    m_idle.setTimerType(Qt::PreciseTimer);
    m_idle.setInterval(streamIdleMs);
    connect(&m_idle, &QTimer::timeout, this, &TrackpadWatch::streamIdle);
    if (area) area->installEventFilter(this);
    follow();
}

TrackpadWatch::~TrackpadWatch()
{
    // `qApp` is null once the application object is gone.
    if (m_watching && qApp) qApp->removeEventFilter(this);
}

void TrackpadWatch::follow()
{
    // The application filter lives exactly while the area is in a shown window.
    const bool inWindow =
        m_area && m_area->window() && m_area->window()->windowHandle() && m_area->isVisible();
    // Acting only on a change keeps installs and removals paired.
    if (inWindow == m_watching) return;
    m_watching = inWindow;
    if (inWindow)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TrackpadWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area) {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
            event->type() == QEvent::ParentChange)
            follow();
        return false;
    }
    if (event->type() != QEvent::Wheel) return false;
    auto *window = qobject_cast<QWindow *>(watched);
    if (!window) return false;
    QWidget *top = TrackpadWheel::widgetOf(window);
    const TouchpadStream::Read read = m_stream.read(*static_cast<QWheelEvent *>(event));
    // The owner's callbacks may drop this bridge.
    const QPointer<TrackpadWatch> alive(this);
    // The earlier gesture's end goes to the window it ran in, before the new event. That call may
    // delete this object, so no member may be touched until `alive` is checked.
    if (read.endBefore) {
        wheel(*read.endBefore, m_streamWindow);
        if (!alive) return false;
    }
    if (m_stream.open) {
        m_streamWindow = top;
        m_idle.start();
    } else {
        m_idle.stop();
    }
    return wheel(read.wheel, top);
}

void TrackpadWatch::streamIdle()
{
    if (const std::optional<TrackpadWheel> end = m_stream.finish()) wheel(*end, m_streamWindow);
}

} // namespace tessel::calendar
