#include "calendar/store/IcsEditor.h"

#include "calendar/store/IcsCodec.h"
#include "calendar/store/IcsDuration.h"
#include "calendar/store/IcsEventTimes.h"

#include <QMutexLocker>

namespace tessel::calendar {

namespace {

// Owns a parsed file for the length of one edit.
struct IcsEditDoc
{
    icalcomponent *root = nullptr;
    icalcomponent *vcal = nullptr;

    explicit IcsEditDoc(const QByteArray &text)
    {
        root = icalparser_parse_string(IcsDuration::heldExactly(text).constData());
        if (root)
            vcal = icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT
                       ? root
                       : icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
    }
    ~IcsEditDoc()
    {
        if (root) icalcomponent_free(root);
    }
    IcsEditDoc(const IcsEditDoc &) = delete;
    IcsEditDoc &operator=(const IcsEditDoc &) = delete;

    [[nodiscard]] QByteArray serialize() const
    {
        char *s = icalcomponent_as_ical_string_r(root);
        QByteArray out(s);
        icalmemory_free_buffer(s);
        return out;
    }
    [[nodiscard]] QList<icalcomponent *> events() const
    {
        QList<icalcomponent *> out;
        if (!vcal) return out;
        for (icalcomponent *ev = icalcomponent_get_first_component(vcal, ICAL_VEVENT_COMPONENT); ev;
             ev = icalcomponent_get_next_component(vcal, ICAL_VEVENT_COMPONENT))
            out.append(ev);
        return out;
    }
    [[nodiscard]] icalcomponent *master() const
    {
        for (icalcomponent *ev : events()) {
            if (!icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY)) return ev;
        }
        return nullptr;
    }
    [[nodiscard]] IcsTime timeOf(icalcomponent *ev, icalproperty_kind kind) const
    {
        icalproperty *p = icalcomponent_get_first_property(ev, kind);
        if (!p) return {};
        return IcsCodec::timeOf(p, icalvalue_get_datetime(icalproperty_get_value(p)), vcal);
    }
    [[nodiscard]] icalcomponent *overrideAt(const QDateTime &occurrence) const
    {
        for (icalcomponent *ev : events()) {
            const IcsTime rid = timeOf(ev, ICAL_RECURRENCEID_PROPERTY);
            if (rid.isValid() && rid.instant() == occurrence) return ev;
        }
        return nullptr;
    }
};

void icsSetText(icalcomponent *ev, icalproperty_kind kind, const QString &value)
{
    icalproperty *p = icalcomponent_get_first_property(ev, kind);
    if (value.isEmpty()) {
        if (p) {
            icalcomponent_remove_property(ev, p);
            icalproperty_free(p);
        }
        return;
    }
    if (!p) {
        p = icalproperty_new(kind);
        icalcomponent_add_property(ev, p);
    }
    const QByteArray utf8 = value.toUtf8();
    const icalvalue_kind valueKind = icalproperty_kind_to_value_kind(kind);
    if (valueKind == ICAL_TEXT_VALUE)
        icalproperty_set_value(p, icalvalue_new_text(utf8.constData()));
    else if (valueKind == ICAL_URI_VALUE)
        icalproperty_set_value(p, icalvalue_new_uri(utf8.constData()));
    else
        icalproperty_set_value(p, icalvalue_new_from_string(valueKind, utf8.constData()));
}

void icsAddTime(icalcomponent *ev, icalproperty_kind kind, const IcsTime &t)
{
    icalproperty *p = icalproperty_new(kind);
    IcsCodec::setTimeProperty(p, t);
    icalcomponent_add_property(ev, p);
}

void icsSetPartstat(icalproperty *p, Participant::Status status)
{
    icalparameter_partstat value = ICAL_PARTSTAT_NEEDSACTION;
    switch (status) {
    case Participant::Status::accepted:
        value = ICAL_PARTSTAT_ACCEPTED;
        break;
    case Participant::Status::declined:
        value = ICAL_PARTSTAT_DECLINED;
        break;
    case Participant::Status::tentative:
        value = ICAL_PARTSTAT_TENTATIVE;
        break;
    case Participant::Status::delegated:
        value = ICAL_PARTSTAT_DELEGATED;
        break;
    case Participant::Status::completed:
        value = ICAL_PARTSTAT_COMPLETED;
        break;
    case Participant::Status::inProcess:
        value = ICAL_PARTSTAT_INPROCESS;
        break;
    default:
        break;
    }
    icalproperty_remove_parameter_by_kind(p, ICAL_PARTSTAT_PARAMETER);
    icalproperty_add_parameter(p, icalparameter_new_partstat(value));
}

void icsSetBusyStatus(icalcomponent *ev, const char *value)
{
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_X_PROPERTY); p;) {
        icalproperty *next = icalcomponent_get_next_property(ev, ICAL_X_PROPERTY);
        if (qstricmp(icalproperty_get_x_name(p), IcsCodec::busyStatusName) == 0) {
            if (value && qstricmp(icalproperty_get_x(p), value) == 0) return;
            icalcomponent_remove_property(ev, p);
            icalproperty_free(p);
        }
        p = next;
    }
    if (!value) return;
    icalproperty *p = icalproperty_new_x(value);
    icalproperty_set_x_name(p, IcsCodec::busyStatusName);
    icalcomponent_add_property(ev, p);
}

void icsSetTransparent(icalcomponent *ev, bool transparent)
{
    icalproperty *p = icalcomponent_get_first_property(ev, ICAL_TRANSP_PROPERTY);
    if (transparent) {
        if (!p) icalcomponent_add_property(ev, p = icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
        icalproperty_set_transp(p, ICAL_TRANSP_TRANSPARENT);
    } else if (p) {
        icalproperty_set_transp(p, ICAL_TRANSP_OPAQUE);
    }
}

// Busy and free are TRANSP alone (a tentative or out-of-office status goes); tentative and out of
// office are the X- status beside TRANSP as the record read it.
void icsApplyAvailability(icalcomponent *ev, const EventRecord &e)
{
    switch (e.availability) {
    case EventRecord::Availability::busy:
    case EventRecord::Availability::free:
        icsSetBusyStatus(ev, nullptr);
        icsSetTransparent(ev, e.availability == EventRecord::Availability::free);
        break;
    case EventRecord::Availability::tentative:
        icsSetBusyStatus(ev, "TENTATIVE");
        icsSetTransparent(ev, e.transparent);
        break;
    case EventRecord::Availability::unavailable:
        icsSetBusyStatus(ev, "OOF");
        icsSetTransparent(ev, e.transparent);
        break;
    case EventRecord::Availability::notSupported:
        icsSetTransparent(ev, e.transparent);
        break;
    }
}

// The component's length as written (DTEND or DURATION after DTSTART), which an alarm related to
// the end is counted with; a whole day for an all-day event without an end.
qint64 icsWrittenLength(icalcomponent *ev, IcsZones &zones)
{
    icalproperty *dtstart = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
    if (!dtstart) return 0;
    const IcsTime start = IcsCodec::timeOf(dtstart, icalproperty_get_dtstart(dtstart), zones);
    return IcsCodec::lengthOf(ev, start, zones).secsFrom(start);
}

// Replaces the component's alarms by the record's, each one DISPLAY alarm with its trigger.
void icsWriteAlarms(icalcomponent *ev, const EventRecord &e)
{
    while (icalcomponent *al = icalcomponent_get_first_component(ev, ICAL_VALARM_COMPONENT)) {
        icalcomponent_remove_component(ev, al);
        icalcomponent_free(al);
    }
    for (const Alarm &alarm : e.alarms) {
        icalcomponent *al = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icalcomponent_add_property(al, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        const QByteArray title = (e.title.isEmpty() ? QStringLiteral("Reminder") : e.title).toUtf8();
        icalcomponent_add_property(al, icalproperty_new_description(title.constData()));
        icaltriggertype trigger;
        trigger.time = icaltime_null_time();
        trigger.duration = icaldurationtype_null_duration();
        if (alarm.absolute.isValid()) {
            IcsTime at;
            at.kind = IcsTime::Kind::utc;
            at = IcsCodec::sameKindAs(at, alarm.absolute);
            trigger.time = IcsCodec::icalTimeOf(at);
        } else {
            trigger.duration = icaldurationtype_from_int(int(alarm.offsetSeconds.value_or(0)));
        }
        icalproperty *p = icalproperty_new_trigger(trigger);
        if (alarm.absolute.isValid())
            icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATETIME));
        icalcomponent_add_property(al, p);
        icalcomponent_add_component(ev, al);
    }
}

// Writes the fields an edit may change; every other property stays as it was.
void icsApply(icalcomponent *vcal, icalcomponent *ev, const EventRecord &e)
{
    icsSetText(ev, ICAL_SUMMARY_PROPERTY, e.title);
    icsSetText(ev, ICAL_LOCATION_PROPERTY, e.location);
    icsSetText(ev, ICAL_DESCRIPTION_PROPERTY, e.notes);
    icsSetText(ev, ICAL_URL_PROPERTY, e.url);
    switch (e.status) {
    case EventRecord::Status::none:
        icsSetText(ev, ICAL_STATUS_PROPERTY, {});
        break;
    case EventRecord::Status::tentative:
        icsSetText(ev, ICAL_STATUS_PROPERTY, QStringLiteral("TENTATIVE"));
        break;
    case EventRecord::Status::confirmed:
        icsSetText(ev, ICAL_STATUS_PROPERTY, QStringLiteral("CONFIRMED"));
        break;
    case EventRecord::Status::canceled:
        icsSetText(ev, ICAL_STATUS_PROPERTY, QStringLiteral("CANCELLED"));
        break;
    }
    icsApplyAvailability(ev, e);
    // Alarms the record leaves as the file has them stay byte for byte.
    IcsZones zones(vcal);
    if (IcsCodec::alarms(ev, zones, icsWrittenLength(ev, zones)) != e.alarms) icsWriteAlarms(ev, e);
    IcsCodec::removeAll(ev, ICAL_GEO_PROPERTY);
    if (e.geo) icalcomponent_add_property(ev, icalproperty_new_geo(icalgeotype{e.geo->first, e.geo->second}));
    IcsEventTimes::write(vcal, ev, e);
    for (const Participant &me : e.attendees) {
        if (!me.isCurrentUser) continue;
        for (icalproperty *a = icalcomponent_get_first_property(ev, ICAL_ATTENDEE_PROPERTY); a;
             a = icalcomponent_get_next_property(ev, ICAL_ATTENDEE_PROPERTY)) {
            Participant p;
            p.url = IcsCodec::text(icalproperty_get_attendee(a));
            if (p.address() == me.address()) icsSetPartstat(a, me.status);
        }
    }
    IcsCodec::removeAll(ev, ICAL_DTSTAMP_PROPERTY);
    icalcomponent_add_property(
        ev, icalproperty_new_dtstamp(icaltime_current_time_with_zone(icaltimezone_get_utc_timezone())));
    IcsEventTimes::placeFirstInstance(vcal, ev, e);
}

// UNTIL at the wall clock `last` of the series' start, in the form that start is written in: a date,
// a floating time, else UTC.
icaltimetype icsUntilAt(const IcsTime &masterStart, const IcsTime &last)
{
    if (masterStart.kind == IcsTime::Kind::date)
        return IcsCodec::icalTimeOf(masterStart.withWallClock(last.date, {}));
    if (masterStart.kind == IcsTime::Kind::floating) return IcsCodec::icalTimeOf(last);
    IcsTime utc;
    utc.kind = IcsTime::Kind::utc;
    return IcsCodec::icalTimeOf(IcsCodec::sameKindAs(utc, last.instant()));
}

// UNTIL just before `occurrence`, in the form the series' start is written in.
void icsEndSeriesBefore(icalcomponent *master, const IcsTime &masterStart, const QDateTime &occurrence)
{
    for (icalproperty *p = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(master, ICAL_RRULE_PROPERTY)) {
        icalrecurrencetype r = icalproperty_get_rrule(p);
        IcsTime until;
        if (masterStart.kind == IcsTime::Kind::date) {
            until = masterStart.withWallClock(occurrence.toLocalTime().date().addDays(-1), {});
        } else if (masterStart.kind == IcsTime::Kind::floating) {
            until = IcsCodec::sameKindAs(masterStart, occurrence.addSecs(-1));
        } else {
            until.kind = IcsTime::Kind::utc;
            until = IcsCodec::sameKindAs(until, occurrence.addSecs(-1));
        }
        r.until = IcsCodec::icalTimeOf(until);
        r.count = 0;
        icalproperty_set_rrule(p, r);
    }
}

// The rules of the new series from `occurrence` on, each with only what the old series' rule had left
// there: a COUNT less the starts it used before, or, where those could not be counted, an UNTIL at
// the last start the series showed. A rule with nothing left goes. A monthly or yearly rule whose day
// came from the old start keeps that day where the instance was moved off it (a SKIP to a month's
// last day), so the new start, `newStart`, does not give it another.
void icsRulesFrom(icalcomponent *newMaster, const IcsSeries &series, const IcsTime &masterStart,
                  const QDateTime &occurrence, const IcsTime &newStart)
{
    const QDate scheduled = IcsCodec::sameKindAs(masterStart, occurrence).date;
    const bool dayMoved = scheduled.day() != masterStart.date.day() && newStart.date == scheduled;
    QList<icalproperty *> rules;
    for (icalproperty *p = icalcomponent_get_first_property(newMaster, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(newMaster, ICAL_RRULE_PROPERTY))
        rules.append(p);
    for (icalproperty *p : std::as_const(rules)) {
        icalrecurrencetype r = icalproperty_get_rrule(p);
        IcsSeries::RuleSplit split;
        if (r.count > 0) {
            char *text = icalrecurrencetype_as_string_r(&r);
            split = series.ruleSplit(QString::fromUtf8(text), occurrence);
            icalmemory_free_buffer(text);
        }
        r = icalproperty_get_rrule(p);
        if (dayMoved && (r.freq == ICAL_MONTHLY_RECURRENCE || r.freq == ICAL_YEARLY_RECURRENCE) &&
            r.by_month_day[0] == ICAL_RECURRENCE_ARRAY_MAX && r.by_day[0] == ICAL_RECURRENCE_ARRAY_MAX &&
            r.by_year_day[0] == ICAL_RECURRENCE_ARRAY_MAX && r.by_week_no[0] == ICAL_RECURRENCE_ARRAY_MAX) {
            r.by_month_day[0] = short(masterStart.date.day());
            r.by_month_day[1] = ICAL_RECURRENCE_ARRAY_MAX;
            if (r.freq == ICAL_YEARLY_RECURRENCE && r.by_month[0] == ICAL_RECURRENCE_ARRAY_MAX) {
                r.by_month[0] = short(masterStart.date.month());
                r.by_month[1] = ICAL_RECURRENCE_ARRAY_MAX;
            }
        }
        bool left = true;
        if (r.count > 0) {
            if (split.used && r.count > *split.used) {
                r.count = int(r.count - *split.used);
            } else if (!split.used && split.lastShown && split.lastShown->instant() >= occurrence) {
                r.count = 0;
                r.until = icsUntilAt(masterStart, *split.lastShown);
            } else {
                left = false;
            }
        }
        if (left) {
            icalproperty_set_rrule(p, r);
        } else {
            icalcomponent_remove_property(newMaster, p);
            icalproperty_free(p);
        }
    }
}

// Keeps the times of `kind` before `notBefore` when `keepEarlier` and the later ones (moved by `shift`)
// when `keepLater`.
void icsShiftTimes(icalcomponent *ev, icalproperty_kind kind, const IcsEventTimes::Shift &shift,
                   const QDateTime &notBefore, icalcomponent *vcal, bool keepEarlier, bool keepLater)
{
    QList<icalproperty *> props;
    for (icalproperty *p = icalcomponent_get_first_property(ev, kind); p;
         p = icalcomponent_get_next_property(ev, kind))
        props.append(p);
    for (icalproperty *p : props) {
        const IcsTime t = IcsCodec::timeOf(p, icalvalue_get_datetime(icalproperty_get_value(p)), vcal);
        const bool later = t.instant() >= notBefore;
        if ((later && !keepLater) || (!later && !keepEarlier)) {
            icalcomponent_remove_property(ev, p);
            icalproperty_free(p);
        } else if (later) {
            const QDateTime to = shift(t.instant());
            if (to != t.instant()) IcsCodec::setTimeProperty(p, IcsCodec::sameKindAs(t, to));
        }
    }
}

// The earliest of the series' own dates (RDATE) before `before`; none when it has none.
std::optional<IcsTime> icsEarliestDate(icalcomponent *master, icalcomponent *vcal, const QDateTime &before)
{
    std::optional<IcsTime> earliest;
    for (icalproperty *p = icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(master, ICAL_RDATE_PROPERTY)) {
        const IcsTime t = IcsCodec::timeOf(p, icalvalue_get_datetime(icalproperty_get_value(p)), vcal);
        if (!t.isValid() || t.instant() >= before) continue;
        if (!earliest || t.instant() < earliest->instant()) earliest = t;
    }
    return earliest;
}

// Ends the series of `master` before `occurrence`: its rules stop before it and its later dates and
// exceptions go. A series whose own start is not before it, but that has dates before it, starts at the
// earliest of them with no rules (a rule begins at the start). False when nothing of it is left.
bool icsEndBefore(icalcomponent *vcal, icalcomponent *master, const IcsTime &masterStart,
                  const QDateTime &occurrence)
{
    icsShiftTimes(master, ICAL_EXDATE_PROPERTY, {}, occurrence, vcal, true, false);
    icsShiftTimes(master, ICAL_RDATE_PROPERTY, {}, occurrence, vcal, true, false);
    if (masterStart.instant() < occurrence) {
        icsEndSeriesBefore(master, masterStart, occurrence);
        return true;
    }
    const std::optional<IcsTime> earliest = icsEarliestDate(master, vcal, occurrence);
    if (!earliest) return false;
    IcsCodec::removeAll(master, ICAL_RRULE_PROPERTY);
    const IcsTime start = masterStart.kind == IcsTime::Kind::date
                              ? masterStart.withWallClock(earliest->date, {})
                              : IcsCodec::sameKindAs(masterStart, earliest->instant());
    // The end keeps its distance from the start on the series' wall clock.
    const IcsEventTimes::Shift shift(masterStart, masterStart.instant(), start);
    for (const icalproperty_kind kind : {ICAL_DTSTART_PROPERTY, ICAL_DTEND_PROPERTY}) {
        icalproperty *p = icalcomponent_get_first_property(master, kind);
        if (!p) continue;
        const IcsTime t = IcsCodec::timeOf(p, icalvalue_get_datetime(icalproperty_get_value(p)), vcal);
        IcsCodec::setTimeProperty(p, IcsCodec::sameKindAs(t, shift(t.instant())));
    }
    return true;
}

// Copies the zone a file names its own way (a TZID Qt does not know, with the file's VTIMEZONE) and a
// DTSTART written in it into a new event, so the times that follow keep that TZID; a file whose events
// name a zone Qt knows needs nothing carried.
void icsCarryZone(icalcomponent *vcal, icalcomponent *ev, const QByteArray &source)
{
    icalcomponent *from = icalparser_parse_string(source.constData());
    if (!from) return;
    icalproperty *start = nullptr;
    QByteArray id;
    for (icalcomponent *e = icalcomponent_get_first_component(from, ICAL_VEVENT_COMPONENT); e && !start;
         e = icalcomponent_get_next_component(from, ICAL_VEVENT_COMPONENT)) {
        icalproperty *p = icalcomponent_get_first_property(e, ICAL_DTSTART_PROPERTY);
        icalparameter *param = p ? icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER) : nullptr;
        if (!param) continue;
        start = p;
        id = icalparameter_get_tzid(param);
    }
    if (start && !QTimeZone(id).isValid()) {
        for (icalcomponent *vtz = icalcomponent_get_first_component(from, ICAL_VTIMEZONE_COMPONENT); vtz;
             vtz = icalcomponent_get_next_component(from, ICAL_VTIMEZONE_COMPONENT)) {
            icalproperty *p = icalcomponent_get_first_property(vtz, ICAL_TZID_PROPERTY);
            if (p && id == icalproperty_get_tzid(p)) {
                icalcomponent_add_component(vcal, icalcomponent_new_clone(vtz));
                icalcomponent_add_property(ev, icalproperty_new_clone(start));
                break;
            }
        }
    }
    icalcomponent_free(from);
}

// The record an edit from `event`'s instance on writes into a master (the series' own, or a split's new
// one). A record read from an override names the override's zone, UTC for an instance put in a repeated
// hour's second pass; the series keeps the zone its master's start names, unless the edit chose another.
EventRecord icsSeriesRecord(const IcsEditDoc &doc, const IcsTime &masterStart, const EventRecord &event)
{
    icalcomponent *own = event.isAllDay ? nullptr : doc.overrideAt(event.occurrenceDate);
    if (!own || IcsEventTimes::zoneOf(doc.timeOf(own, ICAL_DTSTART_PROPERTY)) != event.timeZoneID)
        return event;
    EventRecord series = event;
    series.timeZoneID = IcsEventTimes::zoneOf(masterStart);
    return series;
}

} // namespace

QByteArray IcsEditor::create(const EventRecord &event, const QString &uid, const QByteArray &zoneSource)
{
    QMutexLocker lock(&IcsSeries::libicalLock());
    icalcomponent *vcal = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(vcal, icalproperty_new_version("2.0"));
    icalcomponent_add_property(vcal, icalproperty_new_prodid("-//Kestrano//Tessel Calendar//EN"));
    icalcomponent *ev = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_property(ev, icalproperty_new_uid(uid.toUtf8().constData()));
    icalcomponent_add_component(vcal, ev);
    if (!zoneSource.isEmpty() && !event.isAllDay && event.timeZoneID) icsCarryZone(vcal, ev, zoneSource);
    if (!event.recurrenceRule.isEmpty())
        icalcomponent_add_property(ev, icalproperty_new_rrule(icalrecurrencetype_from_string(
                                           event.recurrenceRule.toUtf8().constData())));
    icsApply(vcal, ev, event);
    char *s = icalcomponent_as_ical_string_r(vcal);
    QByteArray out(s);
    icalmemory_free_buffer(s);
    icalcomponent_free(vcal);
    return out;
}

IcsEditor::Outcome IcsEditor::saveThisEvent(const QByteArray &text, const EventRecord &event)
{
    QMutexLocker lock(&IcsSeries::libicalLock());
    IcsEditDoc doc(text);
    Outcome out;
    if (!doc.vcal) {
        out.error = QStringLiteral("The event's file could not be read.");
        return out;
    }
    icalcomponent *target = doc.overrideAt(event.occurrenceDate);
    icalcomponent *master = doc.master();
    if (!target && master && !event.hasRecurrence) target = master;
    if (!target && master) {
        // A plain instance of a series becomes an override of its scheduled date.
        const IcsTime masterStart = doc.timeOf(master, ICAL_DTSTART_PROPERTY);
        target = IcsEventTimes::instanceOf(master, IcsCodec::sameKindAs(masterStart, event.occurrenceDate));
        icalcomponent_add_component(doc.vcal, target);
    }
    if (!target) {
        out.error = QStringLiteral("The event is no longer in its calendar.");
        return out;
    }
    icsApply(doc.vcal, target, event);
    out.ok = true;
    out.text = doc.serialize();
    return out;
}

IcsEditor::Outcome IcsEditor::saveFutureEvents(const QByteArray &text, const IcsSeries &series,
                                               const EventRecord &edited, const QString &newUid)
{
    const QDateTime occurrence = edited.occurrenceDate;
    QMutexLocker lock(&IcsSeries::libicalLock());
    IcsEditDoc doc(text);
    Outcome out;
    icalcomponent *master = doc.master();
    if (!master) {
        lock.unlock();
        return saveThisEvent(text, edited);
    }
    const IcsTime masterStart = doc.timeOf(master, ICAL_DTSTART_PROPERTY);
    const EventRecord event = icsSeriesRecord(doc, masterStart, edited);
    const IcsEventTimes::Shift shift(masterStart, occurrence, IcsEventTimes::seriesStart(event, masterStart));
    if (masterStart.instant() >= occurrence && !icsEarliestDate(master, doc.vcal, occurrence)) {
        // From the first instance on is the whole series, which now says what the edited instance
        // said: an override of that instance goes, and every later time of the series moves with it.
        // The first instance may be a date before the series' start: the start then moves as it did.
        for (icalcomponent *ov : doc.events()) {
            if (ov == master) continue;
            if (doc.timeOf(ov, ICAL_RECURRENCEID_PROPERTY).instant() == occurrence) {
                icalcomponent_remove_component(doc.vcal, ov);
                icalcomponent_free(ov);
                continue;
            }
            icsShiftTimes(ov, ICAL_RECURRENCEID_PROPERTY, shift, occurrence, doc.vcal, true, true);
        }
        icsShiftTimes(master, ICAL_EXDATE_PROPERTY, shift, occurrence, doc.vcal, true, true);
        icsShiftTimes(master, ICAL_RDATE_PROPERTY, shift, occurrence, doc.vcal, true, true);
        EventRecord whole = event;
        if (masterStart.instant() != occurrence) {
            whole.start = shift(masterStart.instant());
            whole.end = whole.start.addSecs(event.start.secsTo(event.end));
        }
        icsApply(doc.vcal, master, whole);
        out.ok = true;
        out.text = doc.serialize();
        return out;
    }

    // The new series: the master's copy from the edited instance on, with the later overrides.
    icalcomponent *newCal = icalcomponent_new_clone(doc.vcal);
    for (icalcomponent *ev = icalcomponent_get_first_component(newCal, ICAL_VEVENT_COMPONENT); ev;) {
        icalcomponent *next = icalcomponent_get_next_component(newCal, ICAL_VEVENT_COMPONENT);
        icalcomponent_remove_component(newCal, ev);
        icalcomponent_free(ev);
        ev = next;
    }
    icalcomponent *newMaster = icalcomponent_new_clone(master);
    icsSetText(newMaster, ICAL_UID_PROPERTY, newUid);
    icsShiftTimes(newMaster, ICAL_EXDATE_PROPERTY, shift, occurrence, doc.vcal, false, true);
    icsShiftTimes(newMaster, ICAL_RDATE_PROPERTY, shift, occurrence, doc.vcal, false, true);
    // What each rule's COUNT has used up before the edited instance: the new series counts the rest.
    icsRulesFrom(newMaster, series, masterStart, occurrence, IcsEventTimes::seriesStart(event, masterStart));
    icalcomponent_add_component(newCal, newMaster);
    icsApply(newCal, newMaster, event);
    for (icalcomponent *ov : doc.events()) {
        if (ov == master) continue;
        const IcsTime rid = doc.timeOf(ov, ICAL_RECURRENCEID_PROPERTY);
        if (rid.instant() < occurrence) continue;
        icalcomponent_remove_component(doc.vcal, ov);
        if (rid.instant() != occurrence) {
            icsSetText(ov, ICAL_UID_PROPERTY, newUid);
            icsShiftTimes(ov, ICAL_RECURRENCEID_PROPERTY, shift, occurrence, doc.vcal, true, true);
            icalcomponent_add_component(newCal, ov);
        } else {
            icalcomponent_free(ov);
        }
    }
    icsEndBefore(doc.vcal, master, masterStart, occurrence);
    char *s = icalcomponent_as_ical_string_r(newCal);
    out.newSeriesText = QByteArray(s);
    icalmemory_free_buffer(s);
    icalcomponent_free(newCal);
    out.newSeriesFile = newUid + QStringLiteral(".ics");
    out.ok = true;
    out.text = doc.serialize();
    return out;
}

IcsEditor::Outcome IcsEditor::removeThisEvent(const QByteArray &text, const EventRecord &event)
{
    QMutexLocker lock(&IcsSeries::libicalLock());
    IcsEditDoc doc(text);
    Outcome out;
    icalcomponent *master = doc.master();
    if (!event.hasRecurrence && !event.isDetached) {
        out.ok = true;
        out.removeFile = true;
        return out;
    }
    if (icalcomponent *ov = doc.overrideAt(event.occurrenceDate)) {
        icalcomponent_remove_component(doc.vcal, ov);
        icalcomponent_free(ov);
    }
    if (master && event.hasRecurrence) {
        const IcsTime masterStart = doc.timeOf(master, ICAL_DTSTART_PROPERTY);
        icsAddTime(master, ICAL_EXDATE_PROPERTY, IcsCodec::sameKindAs(masterStart, event.occurrenceDate));
    }
    out.ok = true;
    if (doc.events().isEmpty())
        out.removeFile = true;
    else
        out.text = doc.serialize();
    return out;
}

IcsEditor::Outcome IcsEditor::removeFutureEvents(const QByteArray &text, const EventRecord &event)
{
    QMutexLocker lock(&IcsSeries::libicalLock());
    IcsEditDoc doc(text);
    Outcome out;
    icalcomponent *master = doc.master();
    out.ok = true;
    if (!master || !event.hasRecurrence) {
        lock.unlock();
        return removeThisEvent(text, event);
    }
    const IcsTime masterStart = doc.timeOf(master, ICAL_DTSTART_PROPERTY);
    if (!icsEndBefore(doc.vcal, master, masterStart, event.occurrenceDate)) {
        out.removeFile = true;
        return out;
    }
    for (icalcomponent *ov : doc.events()) {
        if (ov == master) continue;
        if (doc.timeOf(ov, ICAL_RECURRENCEID_PROPERTY).instant() >= event.occurrenceDate) {
            icalcomponent_remove_component(doc.vcal, ov);
            icalcomponent_free(ov);
        }
    }
    out.text = doc.serialize();
    return out;
}

} // namespace tessel::calendar
