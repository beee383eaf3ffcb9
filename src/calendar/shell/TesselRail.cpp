/*
 * Passes the layout's view straight through, calling and keeping neither builder.
 */
#include "calendar/shell/TesselRail.h"

namespace tessel::calendar {

QWidget *tesselRail(QWidget *view, const RailContent &, const RailContent &)
{
    return view;
}

} // namespace tessel::calendar
