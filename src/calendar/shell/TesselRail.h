#pragma once

#include <functional>

class QWidget;

namespace tessel::calendar {

// Hands a layout the contents of a side rail, its top and bottom groups. A desktop window has no
// side rail: the layout comes back as it was and neither builder is called, so the layouts keep one
// code path with the devices that draw a rail. Main thread.
using RailContent = std::function<QWidget *()>;
QWidget *tesselRail(QWidget *view, const RailContent &top, const RailContent &bottom);

} // namespace tessel::calendar
