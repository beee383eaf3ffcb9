/*
 * Hides and reshows a widget while keeping its own hidings apart from the host's.
 */
#include "calendar/weather/WeatherVisibility.h"

#include <QWidget>

namespace tessel::calendar::WeatherVisibility {

void follow(QWidget *widget, bool shown, bool &hidOnItsOwn)
{
    if (!widget->parentWidget()) return;
    if (!shown) {
        // `isHidden` is also true before a first show; the attribute narrows it to an explicit
        // hide.
        const bool hostHid = widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->isHidden();
        if (hidOnItsOwn || hostHid) return;
        hidOnItsOwn = true;
        widget->hide();
    } else if (hidOnItsOwn) {
        hidOnItsOwn = false;
        widget->show();
    }
}

} // namespace tessel::calendar::WeatherVisibility
