/*
 * Converts one libical event component into the store's own values, with read doing the walk and
 * the small helpers above it each translating one kind of property. Data flows one way: libical
 * properties go in, and an IcsSeries::Component comes out, its base record filled alongside the
 * times, rules and dates. Some steps feed later ones: transparency goes into availability, the
 * start into the length, and the length into the alarms. The same zones object is handed to the
 * conversions of times, length and alarms. A missing or invalid start yields no component at all,
 * while an invalid extra or excluded date is merely dropped.
 */
#include "calendar/store/IcsComponentRead.h"

#include "calendar/rules/ZonedWallClock.h"
#include "calendar/store/IcsCodec.h"

namespace tessel::calendar {

namespace {

// A missing parameter and an unrecognised one differ here: without PARTSTAT the participant is
// pending, but a value that matches no case is unknown.
Participant::Status icsPartstat(icalproperty *prop)
{
    icalparameter *p = icalproperty_get_first_parameter(prop, ICAL_PARTSTAT_PARAMETER);
    if (!p) return Participant::Status::pending; // NEEDS-ACTION is the default
    switch (icalparameter_get_partstat(p)) {
    case ICAL_PARTSTAT_NEEDSACTION:
        return Participant::Status::pending;
    case ICAL_PARTSTAT_ACCEPTED:
        return Participant::Status::accepted;
    case ICAL_PARTSTAT_DECLINED:
        return Participant::Status::declined;
    case ICAL_PARTSTAT_TENTATIVE:
        return Participant::Status::tentative;
    case ICAL_PARTSTAT_DELEGATED:
        return Participant::Status::delegated;
    case ICAL_PARTSTAT_COMPLETED:
        return Participant::Status::completed;
    case ICAL_PARTSTAT_INPROCESS:
        return Participant::Status::inProcess;
    case ICAL_PARTSTAT_X: {
        // libical spells the standard "IN-PROCESS" without its hyphen and reads it as an extension.
        const char *x = icalparameter_get_xvalue(p);
        // The match ignores case, so "in-process" counts too; other extension values end as
        // unknown.
        if (x && qstricmp(x, "IN-PROCESS") == 0) return Participant::Status::inProcess;
        return Participant::Status::unknown;
    }
    default:
        return Participant::Status::unknown;
    }
}

// Leaves the status untouched, because the organizer is read through here as well; the attendee
// loop in read sets it afterwards.
Participant icsParticipant(icalproperty *prop, const char *address, const QStringList &myAddresses)
{
    Participant p;
    p.url = IcsCodec::text(address);
    icalparameter *cn = icalproperty_get_first_parameter(prop, ICAL_CN_PARAMETER);
    p.name = cn ? IcsCodec::text(icalparameter_get_cn(cn)) : QString();
    // Taken only after url is set, since the address is worked out from the participant's own
    // fields.
    const QString plain = p.address();
    // An empty address never counts as the user's, even if myAddresses holds an empty entry. The
    // comparison is exact and case-sensitive, so the list must be in the form address() returns.
    p.isCurrentUser = !plain.isEmpty() && myAddresses.contains(plain);
    return p;
}

// The X- status outranks TRANSP: "oof" on a transparent event gives unavailable, not free. With
// any other value, or without the property, TRANSP alone decides between free and busy.
EventRecord::Availability icsAvailability(icalcomponent *ev, bool transparent)
{
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_X_PROPERTY)) {
        if (qstricmp(icalproperty_get_x_name(p), IcsCodec::busyStatusName) != 0) continue;
        const QString value = IcsCodec::text(icalproperty_get_x(p)).trimmed().toUpper();
        if (value == QLatin1String("TENTATIVE")) return EventRecord::Availability::tentative;
        if (value == QLatin1String("OOF")) return EventRecord::Availability::unavailable;
        // The first property of that name settles it; later duplicates are not looked at.
        break;
    }
    return transparent ? EventRecord::Availability::free : EventRecord::Availability::busy;
}

// Gives an invalid QDateTime when the rule has no UNTIL, which leaves the recurrence without an
// end date.
QDateTime icsUntil(const icaltimetype &until)
{
    if (icaltime_is_null_time(until)) return {};
    const QDate date(until.year, until.month, until.day);
    // A date-only UNTIL becomes the first moment of that day in the system's zone: 20240310 gives
    // the start of 10 March, which is not 00:00 where a clock change skips midnight.
    if (until.is_date) return date.startOfDay();
    const QTime time(until.hour, until.minute, until.second);
    return icaltime_is_utc(until) ? QDateTime(date, time, QTimeZone::utc())
                                  : ZonedWallClock::localInstant(date, time);
}

// Carries over only frequency, interval, end and count. The BY parts of a rule are not in this
// result; they survive in the rule text that read stores.
std::optional<EventRecord::Recurrence> icsRecurrence(const icalrecurrencetype &rule)
{
    using Frequency = EventRecord::Recurrence::Frequency;
    EventRecord::Recurrence out;
    switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE:
        out.frequency = Frequency::secondly;
        break;
    case ICAL_MINUTELY_RECURRENCE:
        out.frequency = Frequency::minutely;
        break;
    case ICAL_HOURLY_RECURRENCE:
        out.frequency = Frequency::hourly;
        break;
    case ICAL_DAILY_RECURRENCE:
        out.frequency = Frequency::daily;
        break;
    case ICAL_WEEKLY_RECURRENCE:
        out.frequency = Frequency::weekly;
        break;
    case ICAL_MONTHLY_RECURRENCE:
        out.frequency = Frequency::monthly;
        break;
    case ICAL_YEARLY_RECURRENCE:
        out.frequency = Frequency::yearly;
        break;
    default:
        return std::nullopt;
    }
    // An interval below 1 is raised to 1, so code stepping by it moves forward.
    out.interval = std::max<int>(1, rule.interval);
    out.until = icsUntil(rule.until);
    // Zero stands for no COUNT, as in libical, and a negative count is read the same way.
    out.count = std::max(0, rule.count);
    return out;
}

} // namespace

std::optional<IcsSeries::Component> IcsComponentRead::read(icalcomponent *ev, IcsZones &zones,
                                                           const CalendarRef &calendar,
                                                           const QString &fileName,
                                                           const QStringList &myAddresses)
{
    using IcsCodec::text;
    // The record is filled in place through r, a reference into c, so returning c returns both.
    IcsSeries::Component c;
    EventRecord &r = c.base;
    r.calendar = calendar;
    // Built from the calendar and file alone, so a series' master and its overrides in one file
    // share this id; recurrenceId tells them apart.
    r.eventID = calendar.id + QLatin1Char(':') + fileName;
    r.seriesID = text(icalcomponent_get_uid(ev));
    r.title = text(icalcomponent_get_summary(ev));
    r.location = text(icalcomponent_get_location(ev));
    r.notes = text(icalcomponent_get_description(ev));
    if (icalproperty *url = icalcomponent_get_first_property(ev, ICAL_URL_PROPERTY))
        r.url = text(icalproperty_get_url(url));
    if (icalproperty *status = icalcomponent_get_first_property(ev, ICAL_STATUS_PROPERTY)) {
        switch (icalproperty_get_status(status)) {
        case ICAL_STATUS_TENTATIVE:
            r.status = EventRecord::Status::tentative;
            break;
        case ICAL_STATUS_CONFIRMED:
            r.status = EventRecord::Status::confirmed;
            break;
        case ICAL_STATUS_CANCELLED:
            r.status = EventRecord::Status::canceled;
            break;
        // Any other status leaves the record's default in place.
        default:
            break;
        }
    }
    if (icalproperty *transp = icalcomponent_get_first_property(ev, ICAL_TRANSP_PROPERTY))
        r.transparent = icalproperty_get_transp(transp) == ICAL_TRANSP_TRANSPARENT;
    // Needs r.transparent, so TRANSP has to be read before this.
    r.availability = icsAvailability(ev, r.transparent);
    if (icalproperty *geo = icalcomponent_get_first_property(ev, ICAL_GEO_PROPERTY)) {
        const icalgeotype g = icalproperty_get_geo(geo);
        // Latitude first, then longitude; IcsEditor writes the pair back in that order.
        r.geo = std::make_pair(g.lat, g.lon);
    }
    if (icalproperty *org = icalcomponent_get_first_property(ev, ICAL_ORGANIZER_PROPERTY))
        r.organizer = icsParticipant(org, icalproperty_get_organizer(org), myAddresses);
    // libical keeps the position of a property walk inside the component, so the body must not
    // start another walk over ev's properties.
    for (icalproperty *a = icalcomponent_get_first_property(ev, ICAL_ATTENDEE_PROPERTY); a;
         a = icalcomponent_get_next_property(ev, ICAL_ATTENDEE_PROPERTY)) {
        Participant p = icsParticipant(a, icalproperty_get_attendee(a), myAddresses);
        p.status = icsPartstat(a);
        r.attendees.append(p);
    }
    // Everything below depends on the start: its kind decides all-day and zone, and the length is
    // measured from it.
    icalproperty *dtstart = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
    if (!dtstart) return std::nullopt;
    c.start = IcsCodec::timeOf(dtstart, icalproperty_get_dtstart(dtstart), zones);
    if (!c.start.isValid()) return std::nullopt;
    r.isAllDay = c.start.kind == IcsTime::Kind::date;
    // Only zoned and UTC starts name a zone; for a floating or all-day start timeZoneID is left
    // unset.
    if (c.start.kind == IcsTime::Kind::zoned)
        r.timeZoneID = QString::fromUtf8(c.start.zone.id());
    else if (c.start.kind == IcsTime::Kind::utc)
        r.timeZoneID = QStringLiteral("UTC");
    const IcsCodec::Length length = IcsCodec::lengthOf(ev, c.start, zones);
    // Days and seconds stay apart because days are nominal and seconds exact: a DURATION of P1DT2H
    // gives 1 day and 7200 seconds, which is not always 26 hours across a clock change.
    c.durationDays = length.days;
    c.durationSecs = length.secs;
    if (icalproperty *rid = icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY))
        c.recurrenceId = IcsCodec::timeOf(rid, icalproperty_get_recurrenceid(rid), zones);
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_RRULE_PROPERTY))
        c.rrules.append(text(icalproperty_get_value_as_string(p)));
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype v = icalproperty_get_rdate(p);
        // An RDATE may hold a period instead of a time, and then v.time is null. Only the period's
        // start is kept: 20240105T090000Z/PT2H adds 09:00 UTC, and its two hours are not used.
        const icaltimetype t = icaltime_is_null_time(v.time) ? v.period.start : v.time;
        const IcsTime it = IcsCodec::timeOf(p, t, zones);
        if (it.isValid()) c.rdates.append(it);
    }
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY)) {
        const IcsTime it = IcsCodec::timeOf(p, icalproperty_get_exdate(p), zones);
        if (it.isValid()) c.exdates.append(it);
    }
    // Empty when there is no rule. The record describes just the first rule, as text here and in
    // parsed form below, while c.rrules holds them all.
    r.recurrenceRule = c.rrules.value(0);
    if (icalproperty *rule = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY))
        r.recurrence = icsRecurrence(icalproperty_get_rrule(rule));
    // Alarms last: a trigger related to the end needs the event's length.
    r.alarms = IcsCodec::alarms(ev, zones, length.secsFrom(c.start));
    return c;
}

} // namespace tessel::calendar
