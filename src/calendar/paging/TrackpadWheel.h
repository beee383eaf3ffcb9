#pragma once

#include "calendar/paging/ScrollPhase.h"

#include <QPointF>

class QWheelEvent;
class QWidget;
class QWindow;

namespace tessel::calendar {

// What the trackpad bridges read of one Qt wheel event: the gesture and momentum phases
// (ScrollBegin is began, ScrollUpdate changed, ScrollEnd ended, ScrollMomentum a changed momentum;
// none without a phase), the pixel deltas (positive when the content moves right or down), the
// event's time in seconds and where it happened in its window. Plain value.
struct TrackpadWheel
{
    ScrollPhases phase;
    ScrollPhases momentum;
    double dx = 0.0;
    double dy = 0.0;
    double seconds = 0.0;
    QPointF at;

    [[nodiscard]] static TrackpadWheel read(const QWheelEvent &event);
    // The top-level widget a window shows, or null.
    [[nodiscard]] static QWidget *widgetOf(QWindow *window);
};

} // namespace tessel::calendar
