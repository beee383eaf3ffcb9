#include "calendar/store/IcsEventTimes.h"

#include "calendar/store/IcsCodec.h"

namespace tessel::calendar::IcsEventTimes {

namespace {

// A wall clock as a plain number of seconds, days counted from the Julian epoch.
qint64 eventTimesWall(const IcsTime &t)
{
    return t.date.toJulianDay() * 86400 + t.time.msecsSinceStartOfDay() / 1000;
}

IcsTime eventTimesUtc(const QDateTime &at)
{
    IcsTime utc;
    utc.kind = IcsTime::Kind::utc;
    return IcsCodec::sameKindAs(utc, at);
}

// The form (UTC, a zone, floating) the record's timed start and end are written in.
IcsTime eventTimesForm(const EventRecord &e, const IcsTime &was)
{
    IcsTime form;
    if (e.timeZoneID && *e.timeZoneID == QLatin1String("UTC")) {
        form.kind = IcsTime::Kind::utc;
    } else if (e.timeZoneID && was.kind == IcsTime::Kind::zoned && !was.tzid.isEmpty() &&
               QString::fromUtf8(was.zone.id()) == *e.timeZoneID) {
        form.kind = IcsTime::Kind::zoned;
        form.zone = was.zone;
        form.own = was.own;
        form.tzid = was.tzid;
    } else if (e.timeZoneID && QTimeZone(e.timeZoneID->toUtf8()).isValid()) {
        form.kind = IcsTime::Kind::zoned;
        form.zone = QTimeZone(e.timeZoneID->toUtf8());
        form.tzid = *e.timeZoneID;
    } else {
        form.kind = IcsTime::Kind::floating;
        // A floating time written with a TZID that names no zone keeps it.
        if (!e.timeZoneID && was.kind == IcsTime::Kind::floating) form.tzid = was.tzid;
    }
    return form;
}

// `at` in `form` when that form reads back as `at`, else in UTC, which says it exactly.
IcsTime eventTimesExact(const IcsTime &form, const QDateTime &at)
{
    const IcsTime t = IcsCodec::sameKindAs(form, at);
    if (t.kind != IcsTime::Kind::zoned && t.kind != IcsTime::Kind::floating) return t;
    return t.instant() == at ? t : eventTimesUtc(at);
}

// Gives the file the VTIMEZONE a TZID needs, from libical's own zone data, when it lacks one.
void eventTimesEnsureZone(icalcomponent *vcal, const IcsTime &t)
{
    if (t.kind != IcsTime::Kind::zoned || t.tzid.isEmpty()) return;
    const QByteArray tzid = t.tzid.toUtf8();
    if (icalcomponent_get_timezone(vcal, tzid.constData())) return;
    icaltimezone *zone = icaltimezone_get_builtin_timezone(tzid.constData());
    icalcomponent *source = zone ? icaltimezone_get_component(zone) : nullptr;
    if (!source) return;
    icalcomponent *vtz = icalcomponent_new_clone(source);
    if (icalproperty *p = icalcomponent_get_first_property(vtz, ICAL_TZID_PROPERTY))
        icalproperty_set_tzid(p, tzid.constData());
    icalcomponent_add_component(vcal, vtz);
}

// Whether the component's DURATION (it has no DTEND) gives, from the `start` about to be written, the
// end asked for (`endAt`; for an all-day event the exclusive `endDate`), so it can stay as written: a
// DURATION's days stay nominal for every instance of a series, where a DTEND is exact.
bool eventTimesDurationFits(icalcomponent *ev, IcsZones &zones, const IcsTime &start, const QDateTime &endAt,
                            const QDate &endDate)
{
    if (!icalcomponent_get_first_property(ev, ICAL_DURATION_PROPERTY) ||
        icalcomponent_get_first_property(ev, ICAL_DTEND_PROPERTY))
        return false;
    const IcsCodec::Length length = IcsCodec::lengthOf(ev, start, zones);
    if (start.kind == IcsTime::Kind::date) return start.date.addDays(length.days) == endDate;
    return start.instantAfter(length.days, length.secs) == endAt;
}

// A DURATION of exact seconds, in place of a DTEND.
void eventTimesSetLength(icalcomponent *ev, qint64 secs)
{
    IcsCodec::removeAll(ev, ICAL_DTEND_PROPERTY);
    IcsCodec::removeAll(ev, ICAL_DURATION_PROPERTY);
    icaldurationtype d = icaldurationtype_null_duration();
    d.hours = unsigned(secs / 3600);
    d.minutes = unsigned(secs / 60 % 60);
    d.seconds = unsigned(secs % 60);
    icalcomponent_add_property(ev, icalproperty_new_duration(d));
}

bool eventTimesRecurs(icalcomponent *ev)
{
    return icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY) ||
           icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY);
}

} // namespace

IcsTime seriesStart(const EventRecord &record, const IcsTime &was)
{
    if (record.isAllDay) {
        IcsTime t;
        t.kind = IcsTime::Kind::date;
        t.date = record.start.toLocalTime().date();
        t.time = QTime(0, 0);
        return t;
    }
    return IcsCodec::sameKindAs(eventTimesForm(record, was), record.start);
}

std::optional<QString> zoneOf(const IcsTime &t)
{
    if (t.kind == IcsTime::Kind::zoned) return QString::fromUtf8(t.zone.id());
    if (t.kind == IcsTime::Kind::utc) return QStringLiteral("UTC");
    return std::nullopt;
}

icalcomponent *instanceOf(icalcomponent *master, const IcsTime &scheduled)
{
    icalcomponent *instance = icalcomponent_new_clone(master);
    for (icalproperty_kind k :
         {ICAL_RRULE_PROPERTY, ICAL_RDATE_PROPERTY, ICAL_EXDATE_PROPERTY, ICAL_EXRULE_PROPERTY})
        IcsCodec::removeAll(instance, k);
    IcsCodec::setTime(instance, ICAL_RECURRENCEID_PROPERTY, scheduled);
    return instance;
}

void write(icalcomponent *vcalendar, icalcomponent *event, const EventRecord &record)
{
    IcsZones zones(vcalendar);
    IcsTime was;
    if (icalproperty *p = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY))
        was = IcsCodec::timeOf(p, icalproperty_get_dtstart(p), zones);
    const bool recurs = eventTimesRecurs(event);
    const QDateTime endAt = std::max(record.start, record.end);
    IcsTime start;
    IcsTime end;
    // What the component's own end reads as: the record's, unless its first instance goes apart.
    QDateTime ownEnd = endAt;
    bool lengthApart = false;
    if (record.isAllDay) {
        start = seriesStart(record, was);
        end = start;
        end.date = std::max(record.end.toLocalTime().date().addDays(1), start.date.addDays(1));
    } else {
        const IcsTime form = eventTimesForm(record, was);
        start = eventTimesExact(form, record.start);
        if (recurs && start.kind == IcsTime::Kind::utc && form.kind != IcsTime::Kind::utc) {
            // In UTC the rule would repeat on UTC, an hour off its wall clock once the offset changes.
            start = seriesStart(record, was);
            ownEnd = endAt.addSecs(record.start.secsTo(start.instant()));
        }
        end = eventTimesExact(form, ownEnd);
        if (form.kind == IcsTime::Kind::floating &&
            (start.kind == IcsTime::Kind::utc) != (end.kind == IcsTime::Kind::utc)) {
            // RFC 5545 has a DTEND floating exactly when its DTSTART is: a series keeps its floating
            // start and says its length; anything else goes to UTC whole.
            if (recurs) {
                lengthApart = true;
            } else {
                start = eventTimesUtc(record.start);
                end = eventTimesUtc(endAt);
            }
        }
    }
    const bool keepDuration = eventTimesDurationFits(event, zones, start, ownEnd, end.date);
    if (!keepDuration) IcsCodec::removeAll(event, ICAL_DURATION_PROPERTY);
    IcsCodec::setTime(event, ICAL_DTSTART_PROPERTY, start);
    if (lengthApart && !keepDuration)
        eventTimesSetLength(event, start.instant().secsTo(ownEnd));
    else if (!keepDuration)
        IcsCodec::setTime(event, ICAL_DTEND_PROPERTY, end);
    // Either time may be the one written in UTC: the zone goes in for the one that names it.
    eventTimesEnsureZone(vcalendar, start);
    if (!keepDuration && !lengthApart) eventTimesEnsureZone(vcalendar, end);
}

void placeFirstInstance(icalcomponent *vcalendar, icalcomponent *master, const EventRecord &record)
{
    icalproperty *p = icalcomponent_get_first_property(master, ICAL_DTSTART_PROPERTY);
    if (!p || record.isAllDay || !eventTimesRecurs(master)) return;
    IcsZones zones(vcalendar);
    const IcsTime start = IcsCodec::timeOf(p, icalproperty_get_dtstart(p), zones);
    if (!start.isValid() || start.instant() == record.start) return;
    // Where the record puts it, in UTC (on a floating clock its end too).
    icalcomponent *first = instanceOf(master, start);
    IcsCodec::removeAll(first, ICAL_DURATION_PROPERTY);
    const QDateTime endAt = std::max(record.start, record.end);
    const IcsTime end =
        start.kind == IcsTime::Kind::floating ? eventTimesUtc(endAt) : eventTimesExact(start, endAt);
    IcsCodec::setTime(first, ICAL_DTSTART_PROPERTY, eventTimesUtc(record.start));
    IcsCodec::setTime(first, ICAL_DTEND_PROPERTY, end);
    icalcomponent_add_component(vcalendar, first);
}

Shift::Shift(const IcsTime &clock, const QDateTime &from, const IcsTime &to)
    : m_clock(clock), m_from(IcsCodec::sameKindAs(clock, from)), m_to(to)
{
}

QDateTime Shift::operator()(const QDateTime &at) const
{
    if (!m_to.isValid()) return at;
    const bool sameClock = m_to.kind == m_from.kind && m_to.tzid == m_from.tzid;
    if (sameClock && eventTimesWall(m_to) == eventTimesWall(m_from)) return at;
    const qint64 wall =
        eventTimesWall(m_to) + eventTimesWall(IcsCodec::sameKindAs(m_clock, at)) - eventTimesWall(m_from);
    const qint64 day = wall >= 0 ? wall / 86400 : (wall - 86399) / 86400;
    const QTime time = QTime(0, 0).addSecs(int(wall - day * 86400));
    return m_to.withWallClock(QDate::fromJulianDay(day), time).instant();
}

} // namespace tessel::calendar::IcsEventTimes
