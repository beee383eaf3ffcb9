#pragma once

#include "calendar/store/IcsSeries.h"

#include <libical/ical.h>

namespace tessel::calendar {

class IcsZones;

// How one VEVENT of a file becomes the plain values of a series' component: its text fields, people,
// availability, times and length, rules, added and excluded dates and alarms. Runs on the parse's
// thread over a component the parse owns.
namespace IcsComponentRead {
// The component's values on the calendar `calendar`, its events named "<calendar>:<file>"; the current
// user is the participant whose address is one of `myAddresses`. None without a readable DTSTART.
[[nodiscard]] std::optional<IcsSeries::Component> read(icalcomponent *event, IcsZones &zones,
                                                       const CalendarRef &calendar, const QString &fileName,
                                                       const QStringList &myAddresses);
} // namespace IcsComponentRead

} // namespace tessel::calendar
