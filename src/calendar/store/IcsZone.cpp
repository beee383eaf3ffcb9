#include "calendar/store/IcsZone.h"

#include "calendar/store/IcsRule.h"
#include "calendar/store/IcsRuleWalk.h"
#include "calendar/store/IcsSteps.h"

#include <algorithm>
#include <limits>

namespace tessel::calendar {

namespace {

// A wall clock as a plain number of seconds, days counted from the Julian epoch.
// A date that is no date (a damaged file's) comes before every other.
qint64 zoneWallSecs(const icaltimetype &t)
{
    const QDate date(t.year, t.month, t.day);
    if (!date.isValid()) return std::numeric_limits<qint64>::min();
    return date.toJulianDay() * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

constexpr qint64 zoneEpochJulianSecs = qint64(2440588) * 86400;
// Per part: enough for a yearly rule from the 1600s to `lastYear`, and a bound on odd rules.
constexpr int zoneMaxPerRule = 1200;

struct ZonePart
{
    icaltimetype start;
    int from = 0;
    int to = 0;
};

} // namespace

std::shared_ptr<const IcsZone> IcsZone::fromComponent(icalcomponent *vtimezone, IcsSteps &steps)
{
    if (!vtimezone) return nullptr;
    struct Raw
    {
        qint64 utc;
        int from;
        int to;
    };
    QList<Raw> raw;
    // A rule's walk ends with the last year a zone reads: one that never matches stops there too.
    static const qint64 lastWalkDay = QDate(lastYear, 12, 31).toJulianDay();
    for (icalcomponent *part = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); part;
         part = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(part);
        if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT) continue;
        icalproperty *dtstart = icalcomponent_get_first_property(part, ICAL_DTSTART_PROPERTY);
        icalproperty *to = icalcomponent_get_first_property(part, ICAL_TZOFFSETTO_PROPERTY);
        if (!dtstart || !to) continue;
        ZonePart p;
        p.start = icalproperty_get_dtstart(dtstart);
        if (icaltime_is_null_time(p.start) || !QDate(p.start.year, p.start.month, p.start.day).isValid())
            continue;
        p.start.zone = nullptr;
        p.start.is_date = 0;
        p.to = icalproperty_get_tzoffsetto(to);
        icalproperty *from = icalcomponent_get_first_property(part, ICAL_TZOFFSETFROM_PROPERTY);
        p.from = from ? icalproperty_get_tzoffsetfrom(from) : p.to;
        // A transition is written on the wall clock it leaves; a UTC one is moved onto it. A part's
        // start counts past the steps too, so a zone cut short keeps each of its offsets.
        const auto addWall = [&](qint64 wall, bool always = false) {
            if (steps.take() || always) raw.append({wall - p.from, p.from, p.to});
        };
        const auto add = [&](icaltimetype at, bool always = false) {
            if (!QDate(at.year, at.month, at.day).isValid()) return;
            const qint64 secs = zoneWallSecs(at);
            addWall(icaltime_is_utc(at) ? secs + p.from : secs, always);
        };
        add(p.start, true);
        for (icalproperty *r = icalcomponent_get_first_property(part, ICAL_RDATE_PROPERTY); r;
             r = icalcomponent_get_next_property(part, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype v = icalproperty_get_rdate(r);
            add(icaltime_is_null_time(v.time) ? v.period.start : v.time);
        }
        const qint64 startWall = zoneWallSecs(p.start);
        for (icalproperty *r = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); r;
             r = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = icalproperty_get_rrule(r);
            if (rule.freq == ICAL_NO_RECURRENCE) continue;
            std::optional<qint64> untilWall;
            if (!icaltime_is_null_time(rule.until) &&
                QDate(rule.until.year, rule.until.month, rule.until.day).isValid()) {
                // UNTIL in UTC: the walk compares it with the part's own wall clock.
                untilWall = zoneWallSecs(rule.until) + (icaltime_is_utc(rule.until) ? p.from : 0);
                if (rule.until.is_date) *untilWall += 86399;
            }
            std::optional<IcsRule> walked =
                IcsRule::read(rule, startWall / 86400, int(startWall % 86400), false, untilWall);
            if (!walked) continue;
            IcsRuleWalk::settle(*walked, steps);
            IcsRuleWalk walk(*walked, walked->startDay, lastWalkDay);
            int n = 0;
            while (const std::optional<IcsRuleWalk::Day> d = walk.next(steps)) {
                if (QDate::fromJulianDay(d->day).year() > lastYear) break;
                for (const int sec : d->secs) {
                    if (n++ >= zoneMaxPerRule) break;
                    addWall(d->day * 86400 + sec);
                }
                if (n >= zoneMaxPerRule) break;
            }
        }
    }
    if (raw.isEmpty()) return nullptr;
    std::stable_sort(raw.begin(), raw.end(), [](const Raw &a, const Raw &b) { return a.utc < b.utc; });
    auto zone = std::make_shared<IcsZone>();
    zone->m_first = raw.first().from;
    for (const Raw &r : raw) {
        if (!zone->m_transitions.isEmpty() && zone->m_transitions.last().utc == r.utc) {
            zone->m_transitions.last().to = r.to;
            continue;
        }
        zone->m_transitions.append({r.utc, 0, r.to});
    }
    // A transition reaches a wall clock where the later of its two clocks has it: a wall clock it
    // skips (forward) or shows twice (back, the first pass) keeps the offset before it.
    int before = zone->m_first;
    qint64 lastWall = std::numeric_limits<qint64>::min();
    for (Transition &t : zone->m_transitions) {
        t.wall = std::max(lastWall, t.utc + std::max(before, t.to));
        lastWall = t.wall;
        before = t.to;
    }
    return zone;
}

int IcsZone::offsetAtWall(const QDate &date, const QTime &time) const
{
    if (!date.isValid()) return m_first;
    const qint64 wall = date.toJulianDay() * 86400 + time.msecsSinceStartOfDay() / 1000;
    const auto after = std::upper_bound(m_transitions.cbegin(), m_transitions.cend(), wall,
                                        [](qint64 w, const Transition &t) { return w < t.wall; });
    return after == m_transitions.cbegin() ? m_first : std::prev(after)->to;
}

int IcsZone::offsetAtUtc(qint64 epochSecs) const
{
    const qint64 utc = epochSecs + zoneEpochJulianSecs;
    const auto after = std::upper_bound(m_transitions.cbegin(), m_transitions.cend(), utc,
                                        [](qint64 u, const Transition &t) { return u < t.utc; });
    return after == m_transitions.cbegin() ? m_first : std::prev(after)->to;
}

} // namespace tessel::calendar
