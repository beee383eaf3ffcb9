#pragma once

#include "calendar/store/IcsSeries.h"
#include "calendar/store/IcsZones.h"

#include <libical/ical.h>

namespace tessel::calendar {

// Conversions between libical's values and the store's. Any thread, on libical values the caller
// owns (libical 3 keeps its error state and temporary buffers per thread and locks its zone tables).
namespace IcsCodec {
// The zone the system knows by a TZID: an IANA id (also behind a libical path prefix) or a Windows
// name; invalid for any other name.
[[nodiscard]] QTimeZone knownZone(const QString &tzid);
// The time of a date-time property (DTSTART, DTEND, RECURRENCE-ID, EXDATE, RDATE). Its TZID names one
// of the file's own VTIMEZONEs (`zones`), which wins also over a zone the system knows by that name;
// else a zone the system knows; else nothing: then the time is floating.
[[nodiscard]] IcsTime timeOf(icalproperty *prop, const icaltimetype &value, IcsZones &zones);
[[nodiscard]] IcsTime timeOf(icalproperty *prop, const icaltimetype &value, icalcomponent *vcalendar);
// A libical time with the wall clock of `t` (no zone attached, UTC marked as UTC).
[[nodiscard]] icaltimetype icalTimeOf(const IcsTime &t);
// The same instant as `t` says, in the form `like` writes (date, floating, UTC or its zone, at the
// offset its own zone has then).
[[nodiscard]] IcsTime sameKindAs(const IcsTime &like, const QDateTime &instant);
// An event's length from its start, as its DTEND or DURATION says. A DTEND is exact time, and so are
// the hours, minutes and seconds of a DURATION; a DURATION's days and weeks are nominal: the same wall
// clock a number of days later, however long those days are where the start's zone changes its offset
// (so a series keeps the wall clock of its ends). An all-day event counts whole days, at least one. A
// DURATION that would end past the year 9999 is read as none.
struct Length
{
    qint64 days = 0;
    qint64 secs = 0;
    // The exact seconds from `start` to the end.
    [[nodiscard]] qint64 secsFrom(const IcsTime &start) const;
};
[[nodiscard]] Length lengthOf(icalcomponent *event, const IcsTime &start, IcsZones &zones);
// Sets a date-time property's value and TZID parameter from `t`.
void setTimeProperty(icalproperty *prop, const IcsTime &t);
// Sets the component's first property of `kind` (added when it has none) to `t`.
void setTime(icalcomponent *component, icalproperty_kind kind, const IcsTime &t);
// Takes every property of `kind` out of the component.
void removeAll(icalcomponent *component, icalproperty_kind kind);
[[nodiscard]] QString text(const char *s);
// The alarms (VALARM) of an event component, in file order. A trigger related to the end is
// counted from the start by adding the event's length, `lengthSecs`.
[[nodiscard]] QList<Alarm> alarms(icalcomponent *event, IcsZones &zones, qint64 lengthSecs);
// The name of the X- property that carries the tentative and out-of-office showings.
inline constexpr const char *busyStatusName = "X-MICROSOFT-CDO-BUSYSTATUS";
} // namespace IcsCodec

} // namespace tessel::calendar
