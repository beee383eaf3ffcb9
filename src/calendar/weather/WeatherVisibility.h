#pragma once

class QWidget;

namespace tessel::calendar {

// How the chip and the offer come and go with the weather store: hidden, a widget takes no space in
// its host's layout. A widget its host hid stays the host's to show again; a window of its own (no
// parent) is never shown or hidden from here. Main thread.
namespace WeatherVisibility {
// Shows or hides `widget` for `shown`; `hidOnItsOwn` remembers a hiding done here.
void follow(QWidget *widget, bool shown, bool &hidOnItsOwn);
} // namespace WeatherVisibility

} // namespace tessel::calendar
