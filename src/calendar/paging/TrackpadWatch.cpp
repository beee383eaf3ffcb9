#include "calendar/paging/TrackpadWatch.h"

#include "calendar/paging/TrackpadWheel.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace tessel::calendar {

TrackpadWatch::TrackpadWatch(QWidget *area, QObject *parent) : QObject(parent), m_area(area)
{
    if (area) area->installEventFilter(this);
    follow();
}

TrackpadWatch::~TrackpadWatch()
{
    if (m_watching && qApp) qApp->removeEventFilter(this);
}

void TrackpadWatch::follow()
{
    // The application filter lives exactly while the area is in a shown window.
    const bool inWindow =
        m_area && m_area->window() && m_area->window()->windowHandle() && m_area->isVisible();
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
    return wheel(*static_cast<QWheelEvent *>(event), TrackpadWheel::widgetOf(window));
}

} // namespace tessel::calendar
