#include "calendar/store/IcsSeries.h"

#include "calendar/store/IcsCodec.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>

namespace tessel::calendar {

QDateTime IcsTime::instant() const
{
    switch (kind) {
    case Kind::date:
        return date.startOfDay();
    case Kind::floating:
        return QDateTime(date, time);
    case Kind::utc:
        return QDateTime(date, time, QTimeZone::utc());
    case Kind::zoned:
        return QDateTime(date, time, zone);
    }
    return {};
}

IcsTime IcsTime::withWallClock(const QDate &d, const QTime &t) const
{
    IcsTime out = *this;
    out.date = d;
    out.time = kind == Kind::date ? QTime(0, 0) : t;
    return out;
}

QMutex &IcsSeries::libicalLock()
{
    static QMutex lock;
    return lock;
}

static Participant::Status icsPartstat(icalproperty *prop)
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
    default:
        return Participant::Status::unknown;
    }
}

static Participant icsParticipant(icalproperty *prop, const char *address, const QStringList &myAddresses)
{
    Participant p;
    p.url = IcsCodec::text(address);
    icalparameter *cn = icalproperty_get_first_parameter(prop, ICAL_CN_PARAMETER);
    p.name = cn ? IcsCodec::text(icalparameter_get_cn(cn)) : QString();
    p.isCurrentUser = !p.address().isEmpty() && myAddresses.contains(p.address());
    return p;
}

static std::optional<IcsSeries::Component> icsComponent(icalcomponent *ev, icalcomponent *vcal,
                                                        const CalendarRef &calendar, const QString &fileName,
                                                        const QStringList &myAddresses)
{
    using IcsCodec::text;
    IcsSeries::Component c;
    EventRecord &r = c.base;
    r.calendar = calendar;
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
        default:
            break;
        }
    }
    if (icalproperty *transp = icalcomponent_get_first_property(ev, ICAL_TRANSP_PROPERTY))
        r.transparent = icalproperty_get_transp(transp) == ICAL_TRANSP_TRANSPARENT;
    if (icalproperty *geo = icalcomponent_get_first_property(ev, ICAL_GEO_PROPERTY)) {
        const icalgeotype g = icalproperty_get_geo(geo);
        r.geo = std::make_pair(g.lat, g.lon);
    }
    if (icalproperty *org = icalcomponent_get_first_property(ev, ICAL_ORGANIZER_PROPERTY))
        r.organizer = icsParticipant(org, icalproperty_get_organizer(org), myAddresses);
    for (icalproperty *a = icalcomponent_get_first_property(ev, ICAL_ATTENDEE_PROPERTY); a;
         a = icalcomponent_get_next_property(ev, ICAL_ATTENDEE_PROPERTY)) {
        Participant p = icsParticipant(a, icalproperty_get_attendee(a), myAddresses);
        p.status = icsPartstat(a);
        r.attendees.append(p);
    }
    for (icalcomponent *al = icalcomponent_get_first_component(ev, ICAL_VALARM_COMPONENT); al;
         al = icalcomponent_get_next_component(ev, ICAL_VALARM_COMPONENT)) {
        Alarm alarm;
        if (icalproperty *action = icalcomponent_get_first_property(al, ICAL_ACTION_PROPERTY))
            alarm.action = text(icalproperty_get_value_as_string(action));
        if (icalproperty *trig = icalcomponent_get_first_property(al, ICAL_TRIGGER_PROPERTY)) {
            const icaltriggertype t = icalproperty_get_trigger(trig);
            if (!icaltime_is_null_time(t.time))
                alarm.absolute = IcsCodec::timeOf(trig, t.time, vcal).instant();
            else
                alarm.offsetSeconds = icaldurationtype_as_int(t.duration);
        }
        r.alarms.append(alarm);
    }

    icalproperty *dtstart = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
    if (!dtstart) return std::nullopt;
    c.start = IcsCodec::timeOf(dtstart, icalproperty_get_dtstart(dtstart), vcal);
    if (!c.start.isValid()) return std::nullopt;
    r.isAllDay = c.start.kind == IcsTime::Kind::date;
    if (c.start.kind == IcsTime::Kind::zoned)
        r.timeZoneID = QString::fromUtf8(c.start.zone.id());
    else if (c.start.kind == IcsTime::Kind::utc)
        r.timeZoneID = QStringLiteral("UTC");
    const QDateTime startInstant = c.start.instant();
    if (icalproperty *dtend = icalcomponent_get_first_property(ev, ICAL_DTEND_PROPERTY)) {
        c.end = IcsCodec::timeOf(dtend, icalproperty_get_dtend(dtend), vcal);
    } else if (icalproperty *dur = icalcomponent_get_first_property(ev, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype d = icalproperty_get_duration(dur);
        if (r.isAllDay)
            c.end = c.start.withWallClock(c.start.date.addDays(d.days + 7 * d.weeks), {});
        else
            c.end = IcsCodec::sameKindAs(c.start, startInstant.addSecs(icaldurationtype_as_int(d)));
    }
    if (r.isAllDay) {
        const qint64 days = c.end.isValid() ? c.start.date.daysTo(c.end.date) : 1;
        c.durationDays = std::max<qint64>(1, days);
    } else {
        c.durationSecs = c.end.isValid() ? std::max<qint64>(0, startInstant.secsTo(c.end.instant())) : 0;
    }
    if (icalproperty *rid = icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY))
        c.recurrenceId = IcsCodec::timeOf(rid, icalproperty_get_recurrenceid(rid), vcal);
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_RRULE_PROPERTY))
        c.rrules.append(text(icalproperty_get_value_as_string(p)));
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype v = icalproperty_get_rdate(p);
        const icaltimetype t = icaltime_is_null_time(v.time) ? v.period.start : v.time;
        const IcsTime it = IcsCodec::timeOf(p, t, vcal);
        if (it.isValid()) c.rdates.append(it);
    }
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY)) {
        const IcsTime it = IcsCodec::timeOf(p, icalproperty_get_exdate(p), vcal);
        if (it.isValid()) c.exdates.append(it);
    }
    r.recurrenceRule = c.rrules.value(0);
    return c;
}

std::optional<IcsSeries> IcsSeries::parse(const QByteArray &text, const CalendarRef &calendar,
                                          const QString &fileName, const QStringList &myAddresses)
{
    QMutexLocker lock(&libicalLock());
    icalcomponent *root = icalparser_parse_string(text.constData());
    if (!root) return std::nullopt;
    icalcomponent *vcal = icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT
                              ? root
                              : icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
    IcsSeries series;
    series.m_digest = QCryptographicHash::hash(text, QCryptographicHash::Sha1);
    if (vcal) {
        for (icalcomponent *ev = icalcomponent_get_first_component(vcal, ICAL_VEVENT_COMPONENT); ev;
             ev = icalcomponent_get_next_component(vcal, ICAL_VEVENT_COMPONENT)) {
            std::optional<Component> c = icsComponent(ev, vcal, calendar, fileName, myAddresses);
            if (!c) continue;
            c->base.fileDigest = series.m_digest;
            if (series.m_uid.isEmpty()) series.m_uid = c->base.seriesID;
            if (c->recurrenceId)
                series.m_overrides.append(*c);
            else if (!series.m_master)
                series.m_master = *c;
        }
    }
    icalcomponent_free(root);
    if (!series.m_master && series.m_overrides.isEmpty()) return std::nullopt;
    const bool recurs =
        series.m_master && (!series.m_master->rrules.isEmpty() || !series.m_master->rdates.isEmpty());
    if (series.m_master) series.m_master->base.hasRecurrence = recurs;
    for (Component &o : series.m_overrides) {
        o.base.hasRecurrence = recurs;
        o.base.isDetached = true;
        if (series.m_master && o.base.recurrenceRule.isEmpty())
            o.base.recurrenceRule = series.m_master->base.recurrenceRule;
    }
    return series;
}

EventRecord IcsSeries::materialize(const Component &c, const IcsTime &scheduled, bool detached) const
{
    EventRecord r = c.base;
    r.isDetached = detached;
    if (detached) {
        r.start = c.start.instant();
        r.occurrenceDate = c.recurrenceId ? c.recurrenceId->instant() : r.start;
    } else {
        const IcsTime startAt = c.start.withWallClock(scheduled.date, scheduled.time);
        r.start = startAt.instant();
        r.occurrenceDate = r.start;
    }
    if (r.isAllDay)
        r.end = r.start.date().addDays(c.durationDays).startOfDay().addSecs(-1);
    else
        r.end = r.start.addSecs(c.durationSecs);
    return r;
}

QList<IcsTime> IcsSeries::scheduledStarts(const QDateTime &limit, bool withExcluded, int cap) const
{
    QList<IcsTime> out;
    if (!m_master) return out;
    const Component &m = *m_master;
    out.append(m.start);
    {
        QMutexLocker lock(&libicalLock());
        for (const QString &rule : m.rrules) {
            icalrecurrencetype r = icalrecurrencetype_from_string(rule.toUtf8().constData());
            if (r.freq == ICAL_NO_RECURRENCE) continue;
            if (!icaltime_is_null_time(r.until) && m.start.kind != IcsTime::Kind::utc) {
                // Compare UNTIL on the start's own wall clock.
                IcsTime until = IcsCodec::timeOf(nullptr, r.until, nullptr);
                if (until.kind == IcsTime::Kind::utc && m.start.kind != IcsTime::Kind::date)
                    until = IcsCodec::sameKindAs(m.start, until.instant());
                icaltimetype u = IcsCodec::icalTimeOf(until);
                if (m.start.kind == IcsTime::Kind::date) {
                    u.is_date = 1;
                    u.hour = u.minute = u.second = 0;
                }
                u.zone = nullptr;
                r.until = u;
            }
            icalrecur_iterator *it = icalrecur_iterator_new(r, IcsCodec::icalTimeOf(m.start));
            if (!it) continue;
            int n = 0;
            for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && n < cap;
                 t = icalrecur_iterator_next(it), ++n) {
                const IcsTime at =
                    m.start.withWallClock(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
                if (!(at.instant() < limit)) break;
                out.append(at);
            }
            icalrecur_iterator_free(it);
        }
    }
    for (const IcsTime &rd : m.rdates) {
        const IcsTime at = rd.kind == m.start.kind && rd.kind != IcsTime::Kind::utc
                               ? m.start.withWallClock(rd.date, rd.time)
                               : IcsCodec::sameKindAs(m.start, rd.instant());
        if (at.instant() < limit) out.append(at);
    }
    QSet<qint64> excluded;
    for (const IcsTime &ex : m.exdates)
        excluded.insert(ex.kind == IcsTime::Kind::date ? ex.date.startOfDay().toMSecsSinceEpoch()
                                                       : ex.instant().toMSecsSinceEpoch());
    QSet<qint64> seen;
    QList<IcsTime> kept;
    std::stable_sort(out.begin(), out.end(),
                     [](const IcsTime &a, const IcsTime &b) { return a.instant() < b.instant(); });
    for (const IcsTime &t : out) {
        const qint64 key = t.instant().toMSecsSinceEpoch();
        const qint64 dayKey = t.date.startOfDay().toMSecsSinceEpoch();
        if (seen.contains(key) ||
            (!withExcluded &&
             (excluded.contains(key) || (m.start.kind == IcsTime::Kind::date && excluded.contains(dayKey)))))
            continue;
        seen.insert(key);
        kept.append(t);
    }
    return kept;
}

static bool icsOverlaps(const EventRecord &r, const QDateTime &from, const QDateTime &to)
{
    const QDateTime end = r.isAllDay ? r.end.addSecs(1) : r.end;
    if (!(r.start < to)) return false;
    return end > from || (end == r.start && r.start >= from);
}

QList<EventRecord> IcsSeries::instances(const QDateTime &from, const QDateTime &to) const
{
    QList<EventRecord> out;
    QSet<qint64> overridden;
    for (const Component &o : m_overrides) {
        overridden.insert(o.recurrenceId->instant().toMSecsSinceEpoch());
        const EventRecord r = materialize(o, *o.recurrenceId, true);
        if (icsOverlaps(r, from, to)) out.append(r);
    }
    if (!m_master) return out;
    if (!m_master->base.hasRecurrence) {
        const EventRecord r = materialize(*m_master, m_master->start, false);
        if (icsOverlaps(r, from, to)) out.append(r);
        return out;
    }
    for (const IcsTime &at : scheduledStarts(to)) {
        if (overridden.contains(at.instant().toMSecsSinceEpoch())) continue;
        const EventRecord r = materialize(*m_master, at, false);
        if (icsOverlaps(r, from, to)) out.append(r);
    }
    return out;
}

std::optional<EventRecord> IcsSeries::instanceAt(const QDateTime &occurrenceDate) const
{
    for (const Component &o : m_overrides) {
        if (o.recurrenceId->instant() == occurrenceDate) return materialize(o, *o.recurrenceId, true);
    }
    if (!m_master) return std::nullopt;
    if (!m_master->base.hasRecurrence)
        return m_master->start.instant() == occurrenceDate
                   ? std::optional(materialize(*m_master, m_master->start, false))
                   : std::nullopt;
    for (const IcsTime &at : scheduledStarts(occurrenceDate.addSecs(1))) {
        if (at.instant() == occurrenceDate) return materialize(*m_master, at, false);
    }
    return std::nullopt;
}

} // namespace tessel::calendar
