/*
 * Translates between libical's properties and the calendar's own `IcsTime`, `Length` and `Alarm`
 * values. Reading starts at `timeOf`, which settles a value's kind and zone; `lengthOf` and
 * `alarms` build on it and share the caller's `IcsZones`. Writing runs from `setTime` through
 * `setTimeProperty` to `icalTimeOf`, and `sameKindAs` sits between the two, restating a new
 * instant in the form an existing time had.
 */
#include "calendar/store/IcsCodec.h"

#include "calendar/rules/ZonedWallClock.h"
#include "calendar/store/IcsZone.h"

namespace tessel::calendar::IcsCodec {

QString text(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// Drops everything up to and including the prefix, so that only the zone name behind it is looked
// up, then tries the name as an IANA id and last as a Windows one: "W. Europe Standard Time" gives
// "Europe/Berlin". Callers have to test `isValid`, as an unknown name returns an invalid zone.
QTimeZone knownZone(const QString &tzid)
{
    QString id = tzid;
    const qsizetype libicalPrefix = id.indexOf(QStringLiteral("sourceforge.net/"));
    if (libicalPrefix >= 0) id = id.mid(libicalPrefix + int(qstrlen("sourceforge.net/")));
    QTimeZone zone(id.toUtf8());
    if (zone.isValid()) return zone;
    const QByteArray windows = QTimeZone::windowsIdToDefaultIanaId(id.toUtf8());
    if (!windows.isEmpty()) return QTimeZone(windows);
    return {};
}

// `prop` is needed for its TZID alone and may be null; a value that is neither a date nor UTC is
// then floating.
IcsTime timeOf(icalproperty *prop, const icaltimetype &value, IcsZones &zones)
{
    IcsTime t;
    if (icaltime_is_null_time(value)) return t;
    t.date = QDate(value.year, value.month, value.day);
    if (value.is_date) {
        t.kind = IcsTime::Kind::date;
        t.time = QTime(0, 0);
        return t;
    }
    t.time = QTime(value.hour, value.minute, value.second);
    // Tested before the TZID is read, so a UTC value stays UTC whatever parameter stands beside
    // it.
    if (icaltime_is_utc(value)) {
        t.kind = IcsTime::Kind::utc;
        return t;
    }
    icalparameter *param = prop ? icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER) : nullptr;
    t.tzid = param ? text(icalparameter_get_tzid(param)) : QString();
    // Stands unless a zone is found below; the name stays in `tzid` either way.
    t.kind = IcsTime::Kind::floating;
    if (t.tzid.isEmpty()) return t;
    const QTimeZone known = knownZone(t.tzid);
    if (std::shared_ptr<const IcsZone> own = zones.find(t.tzid)) {
        // The file's own VTIMEZONE defines its TZID, also one the system knows by that name: the
        // offsets are the file's. The system's name stays the zone's name while the two agree here.
        t.kind = IcsTime::Kind::zoned;
        // If the file's "Europe/Berlin" gives 3600 for a January time, the system zone agrees and
        // is kept; if it gives 7200, the zone becomes a fixed offset of 7200. That offset holds
        // for this wall time alone, which is why `own` is kept too.
        const int offset = own->offsetAtWall(t.date, t.time);
        t.zone = known.isValid() && ZonedWallClock::offsetAt(t.date, t.time, known) == offset
                     ? known
                     : QTimeZone(offset);
        t.own = std::move(own);
    } else if (known.isValid()) {
        t.kind = IcsTime::Kind::zoned;
        t.zone = known;
    }
    // A name nobody defines: the wall clock as written, wherever the reader is.
    return t;
}

// Makes an `IcsZones` for this one value; code that reads several times from a file can share one
// through the other overload.
IcsTime timeOf(icalproperty *prop, const icaltimetype &value, icalcomponent *vcalendar)
{
    IcsZones zones(vcalendar);
    return timeOf(prop, value, zones);
}

// The zone's name is not carried in the result: `setTimeProperty` writes it as a parameter. UTC
// alone sets `zone`, from which libical writes the closing "Z".
icaltimetype icalTimeOf(const IcsTime &t)
{
    icaltimetype v = icaltime_null_time();
    v.year = t.date.year();
    v.month = t.date.month();
    v.day = t.date.day();
    if (t.kind == IcsTime::Kind::date) {
        v.is_date = 1;
        return v;
    }
    v.hour = t.time.hour();
    v.minute = t.time.minute();
    v.second = t.time.second();
    if (t.kind == IcsTime::Kind::utc) v.zone = icaltimezone_get_utc_timezone();
    return v;
}

IcsTime sameKindAs(const IcsTime &like, const QDateTime &instant)
{
    // Copied whole so that `tzid` and `own` survive; the cases below replace the date, the clock
    // time and, where needed, the zone.
    IcsTime t = like;
    QDateTime local;
    switch (like.kind) {
    case IcsTime::Kind::date:
        t.date = instant.toLocalTime().date();
        t.time = QTime(0, 0);
        return t;
    case IcsTime::Kind::floating:
        local = instant.toLocalTime();
        break;
    case IcsTime::Kind::utc:
        local = instant.toUTC();
        break;
    case IcsTime::Kind::zoned:
        // The zone in `like` may be an offset that fits its own date only. A time read in winter
        // at 3600 and moved to July needs the file's summer offset, so it is worked out again for
        // the new instant.
        if (like.own) t.zone = QTimeZone(like.own->offsetAtUtc(instant.toSecsSinceEpoch()));
        local = instant.toTimeZone(t.zone);
        break;
    }
    t.date = local.date();
    t.time = local.time();
    return t;
}

// A date's days count 86400 seconds each, so 3 days give 259200. For a timed start the days go
// through `instantAfter`, since a day across a clock change is not 24 hours long.
qint64 Length::secsFrom(const IcsTime &start) const
{
    if (start.kind == IcsTime::Kind::date) return days * 86400;
    if (days == 0) return secs;
    return start.instant().secsTo(start.instantAfter(days, secs));
}

// DTEND wins over DURATION. With neither, an all-day event lasts one day and a timed one has no
// length.
Length lengthOf(icalcomponent *event, const IcsTime &start, IcsZones &zones)
{
    const bool allDay = start.kind == IcsTime::Kind::date;
    Length out;
    if (icalproperty *dtend = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        const IcsTime end = timeOf(dtend, icalproperty_get_dtend(dtend), zones);
        // An all-day DTEND is exclusive: 10 June to 13 June is 3 days, and an end on or before the
        // start still gives 1. A timed end before its start gives 0.
        if (allDay)
            out.days = std::max<qint64>(1, end.isValid() ? start.date.daysTo(end.date) : 1);
        else if (end.isValid())
            out.secs = std::max<qint64>(0, start.instant().secsTo(end.instant()));
    } else if (icalproperty *dur = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype d = icalproperty_get_duration(dur);
        // Weeks are folded into days: 1 week and 2 days make 9.
        const qint64 days = qint64(d.days) + 7 * qint64(d.weeks);
        const qint64 secs = qint64(d.hours) * 3600 + qint64(d.minutes) * 60 + d.seconds;
        // A file writes its years in four digits, so a length that ends past the last day it can name
        // is no length a file means: none, and the event ends at its start. (The reader hands libical
        // such a length in numbers it holds, see `IcsDuration`.) The end's day is counted on the
        // start's wall clock.
        static const qint64 lastNamedDay = QDate(9999, 12, 31).toJulianDay();
        // Whole days the clock time spills over are added: 22:00 plus 4 hours is 79200 + 14400 =
        // 93600 seconds, one day further.
        const qint64 endDay =
            start.date.toJulianDay() + days + (start.time.msecsSinceStartOfDay() / 1000 + secs) / 86400;
        const bool fits = endDay <= lastNamedDay;
        if (allDay) {
            out.days = fits ? std::max<qint64>(1, days) : 1;
        } else if (!d.is_neg && fits) {
            out.days = days;
            out.secs = secs;
        }
    } else if (allDay) {
        out.days = 1;
    }
    return out;
}

void setTimeProperty(icalproperty *prop, const IcsTime &t)
{
    // Old parameters go first, or a date turned into a timed value would still say VALUE=DATE, and
    // a zoned time turned into UTC would keep its TZID.
    icalproperty_remove_parameter_by_kind(prop, ICAL_TZID_PARAMETER);
    icalproperty_remove_parameter_by_kind(prop, ICAL_VALUE_PARAMETER);
    const icaltimetype v = icalTimeOf(t);
    icalproperty_set_value(prop, v.is_date ? icalvalue_new_date(v) : icalvalue_new_datetime(v));
    if (v.is_date) icalproperty_add_parameter(prop, icalparameter_new_value(ICAL_VALUE_DATE));
    // A floating time keeps the TZID it was read with, one that names no zone.
    if ((t.kind == IcsTime::Kind::zoned || t.kind == IcsTime::Kind::floating) && !t.tzid.isEmpty())
        icalproperty_add_parameter(prop, icalparameter_new_tzid(t.tzid.toUtf8().constData()));
}

// Rewrites the first property of `kind`, or adds one, which `component` then owns.
void setTime(icalcomponent *component, icalproperty_kind kind, const IcsTime &t)
{
    icalproperty *p = icalcomponent_get_first_property(component, kind);
    if (!p) {
        p = icalproperty_new(kind);
        icalcomponent_add_property(component, p);
    }
    setTimeProperty(p, t);
}

void removeAll(icalcomponent *component, icalproperty_kind kind)
{
    // Starts from the first again each round because removal changes the list being walked.
    // Removal merely detaches the property, so it has to be freed here.
    while (icalproperty *p = icalcomponent_get_first_property(component, kind)) {
        icalcomponent_remove_property(component, p);
        icalproperty_free(p);
    }
}

QList<Alarm> alarms(icalcomponent *event, IcsZones &zones, qint64 lengthSecs)
{
    QList<Alarm> out;
    // libical keeps the position of this walk inside `event`, so nothing in the loop may start
    // another component walk on it.
    for (icalcomponent *al = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT); al;
         al = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT)) {
        Alarm alarm;
        if (icalproperty *action = icalcomponent_get_first_property(al, ICAL_ACTION_PROPERTY))
            alarm.action = text(icalproperty_get_value_as_string(action));
        if (icalproperty *trig = icalcomponent_get_first_property(al, ICAL_TRIGGER_PROPERTY)) {
            const icaltriggertype t = icalproperty_get_trigger(trig);
            // A trigger holds either a moment or a duration; a null time means the duration is the
            // one set.
            if (!icaltime_is_null_time(t.time)) {
                alarm.absolute = timeOf(trig, t.time, zones).instant();
            } else {
                qint64 offset = icaldurationtype_as_int(t.duration);
                icalparameter *related = icalproperty_get_first_parameter(trig, ICAL_RELATED_PARAMETER);
                // Offsets count from the event's start, so one related to the end gets the length
                // added: 10 minutes before the end of a one-hour event is -600 + 3600 = 3000.
                if (related && icalparameter_get_related(related) == ICAL_RELATED_END) offset += lengthSecs;
                alarm.offsetSeconds = offset;
            }
        }
        // An alarm with no TRIGGER is listed too, with its time fields left at their defaults.
        out.append(alarm);
    }
    return out;
}

} // namespace tessel::calendar::IcsCodec
