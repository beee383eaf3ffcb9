/*
 * Converts a Qt wheel event into the plain value the bridges work with, and finds the top-level
 * widget behind a window. Finger scrolling sets `phase` and momentum sets `momentum`, never both;
 * an event without a scroll phase leaves both empty.
 */
#include "calendar/paging/TrackpadWheel.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace tessel::calendar {

TrackpadWheel TrackpadWheel::read(const QWheelEvent &event)
{
    TrackpadWheel wheel;
    switch (event.phase()) {
    case Qt::ScrollBegin:
        wheel.phase = ScrollPhase::began;
        break;
    case Qt::ScrollUpdate:
        wheel.phase = ScrollPhase::changed;
        break;
    case Qt::ScrollEnd:
        wheel.phase = ScrollPhase::ended;
        break;
    case Qt::ScrollMomentum:
        wheel.momentum = ScrollPhase::changed;
        break;
    case Qt::NoScrollPhase:
        break;
    }
    wheel.dx = event.pixelDelta().x();
    wheel.dy = event.pixelDelta().y();
    // Qt stamps events in milliseconds: 1500 becomes 1.5 s.
    wheel.seconds = double(event.timestamp()) / 1000.0;
    wheel.at = event.position();
    return wheel;
}

QWidget *TrackpadWheel::widgetOf(QWindow *window)
{
    if (!window) return nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window) return w;
    return nullptr;
}

} // namespace tessel::calendar
