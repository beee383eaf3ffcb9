#include "calendar/store/IcsSeries.h"

#include "calendar/rules/ZonedWallClock.h"
#include "calendar/store/IcsCodec.h"
#include "calendar/store/IcsComponentRead.h"
#include "calendar/store/IcsReader.h"
#include "calendar/store/IcsRuleWalk.h"
#include "calendar/store/IcsSteps.h"
#include "calendar/store/IcsZone.h"
#include "calendar/store/IcsZones.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

namespace tessel::calendar {

QDateTime IcsTime::instant() const
{
    switch (kind) {
    case Kind::date:
        return date.startOfDay();
    case Kind::floating:
        return ZonedWallClock::localInstant(date, time);
    case Kind::utc:
        // Qt::UTC: a QTimeZone made for UTC costs a look-up by name each time.
        return QDateTime(date, time, Qt::UTC);
    case Kind::zoned:
        return own ? QDateTime(date, time, QTimeZone(own->offsetAtWall(date, time)))
                   : ZonedWallClock::instant(date, time, zone);
    }
    return {};
}

QDateTime IcsTime::instantAfter(qint64 days, qint64 secs) const
{
    const QDateTime from = days == 0 ? instant() : withWallClock(date.addDays(days), time).instant();
    return from.addSecs(secs);
}

IcsTime IcsTime::withWallClock(const QDate &d, const QTime &t) const
{
    IcsTime out = *this;
    out.date = d;
    out.time = kind == Kind::date ? QTime(0, 0) : t;
    if (out.kind == Kind::zoned && own) out.zone = QTimeZone(own->offsetAtWall(out.date, out.time));
    return out;
}

QMutex &IcsSeries::libicalLock()
{
    static QMutex lock;
    return lock;
}

IcsSeries::FileParse IcsSeries::parseFile(const QByteArray &text, const CalendarRef &calendar,
                                          const QString &fileName, const QStringList &myAddresses,
                                          const std::atomic<bool> *cancel, qint64 stepLimit)
{
    // libical sets up its UTC zone on first use without a lock: do that once, before any thread.
    static std::once_flag utcReady;
    std::call_once(utcReady, [] { (void)icaltimezone_get_utc_timezone(); });

    FileParse out;
    if (cancel && cancel->load()) {
        out.stop = IcsReader::Stop::cancelled;
        return out;
    }
    out.digest = QCryptographicHash::hash(text, QCryptographicHash::Sha1);
    QHash<QString, qsizetype> byUid;
    qint64 steps = 0;
    {
        // One event at a time: each is read into plain values and its libical tree freed at once.
        IcsReader reader(text, maxRules, maxRdates, cancel);
        // The zones' work counts toward the file's steps.
        IcsZones zones(reader.calendar(), stepLimit, cancel);
        // Made in place: a list of many series that grows by doubling moves each series again and
        // again, and holds twice its memory while it does.
        out.series.reserve(reader.eventCount());
        while (icalcomponent *ev =
                   reader.calendar() && !zones.overReadLimit() ? reader.nextEvent() : nullptr) {
            std::optional<Component> c = IcsComponentRead::read(ev, zones, calendar, fileName, myAddresses);
            icalcomponent_free(ev);
            if (!c) continue;
            c->base.fileDigest = out.digest;
            const QString uid = c->base.seriesID;
            auto found = byUid.constFind(uid);
            if (found == byUid.cend()) {
                found = byUid.insert(uid, out.series.size());
                out.series.append(IcsSeries());
                out.series.last().m_uid = uid;
                out.series.last().m_digest = out.digest;
            }
            IcsSeries &series = out.series[*found];
            if (c->recurrenceId)
                series.m_overrides.append(std::move(*c));
            else if (!series.m_master)
                series.m_master = std::move(*c);
        }
        // Room for one series an event: a file of one series' many overrides gives most of it back.
        out.series.squeeze();
        out.ignoredLines = reader.ignoredLines();
        out.stop = reader.stop();
        out.damage = reader.damage();
        out.cutZones = zones.cutZones();
        out.deferred = zones.overReadLimit();
        steps = zones.taken();
    }
    // A read that did not end holds part of the file: none of it counts.
    if (out.stop != IcsReader::Stop::none || out.deferred) {
        out.series.clear();
        return out;
    }
    const bool several = out.series.size() > 1;
    for (IcsSeries &series : out.series) {
        const bool recurs =
            series.m_master && (!series.m_master->rrules.isEmpty() || !series.m_master->rdates.isEmpty());
        const QString eventID =
            several ? calendar.id + QLatin1Char(':') + fileName + QLatin1Char('/') + series.m_uid : QString();
        qint64 reach = 0;
        const auto settle = [&](Component &c) {
            if (several) c.base.eventID = eventID;
            // Nominal days of a timed event may run longer than 24 hours each: a day more covers
            // any change of offset on the way.
            const qint64 slackDays = c.start.kind != IcsTime::Kind::date && c.durationDays > 0 ? 1 : 0;
            reach = std::max(reach, c.durationSecs + (c.durationDays + slackDays) * 86400);
        };
        if (series.m_master) {
            series.m_master->base.hasRecurrence = recurs;
            settle(*series.m_master);
        }
        for (Component &o : series.m_overrides) {
            o.base.hasRecurrence = recurs;
            o.base.isDetached = true;
            if (series.m_master && o.base.recurrenceRule.isEmpty()) {
                o.base.recurrenceRule = series.m_master->base.recurrenceRule;
                o.base.recurrence = series.m_master->base.recurrence;
            }
            settle(o);
        }
        series.m_reachSecs = reach;
        // Each event read and each excluded or added date is a step; so is each of a rule's.
        steps += 1 + (series.m_master ? series.m_master->rdates.size() : 0) + series.m_overrides.size() +
                 series.settle(cancel);
        if (stepLimit > 0 && steps > stepLimit) {
            out.series.clear();
            out.deferred = true;
            return out;
        }
        if (series.m_cut) ++out.cutSeries;
    }
    return out;
}

qint64 IcsSeries::reachSecs() const
{
    return m_reachSecs;
}

const IcsSeries::Component &IcsSeries::component(const Placed &at) const
{
    return at.component < 0 ? *m_master : m_overrides[at.component];
}

IcsSeries::Placed IcsSeries::place(qint32 index, const IcsTime &scheduled) const
{
    Placed p;
    p.component = index;
    const Component &c = component(p);
    const bool detached = index >= 0;
    const IcsTime startAt = detached ? c.start : c.start.withWallClock(scheduled.date, scheduled.time);
    p.start = startAt.instant();
    if (detached)
        p.occurrenceDate = c.recurrenceId ? c.recurrenceId->instant() : p.start;
    else
        p.occurrenceDate = p.start;
    if (c.base.isAllDay)
        p.end = p.start.date().addDays(c.durationDays).startOfDay().addSecs(-1);
    else if (c.durationDays == 0)
        p.end = p.start.addSecs(c.durationSecs);
    else
        p.end = startAt.instantAfter(c.durationDays, c.durationSecs);
    return p;
}

EventRecord IcsSeries::record(const Placed &at) const
{
    EventRecord r = component(at).base;
    r.isDetached = at.component >= 0;
    r.start = at.start;
    r.end = at.end;
    r.occurrenceDate = at.occurrenceDate;
    r.unshownStarts = at.unshown;
    return r;
}

namespace {

constexpr qint64 seriesDaySecs = 86400;

// A rule's UNTIL on the wall clock of the series' start `start`.
std::optional<qint64> untilOnStartClock(const icalrecurrencetype &r, const IcsTime &start)
{
    if (icaltime_is_null_time(r.until)) return std::nullopt;
    IcsTime until = IcsCodec::timeOf(nullptr, r.until, nullptr);
    if (!until.isValid()) return std::nullopt;
    if (until.kind == IcsTime::Kind::utc && start.kind != IcsTime::Kind::utc &&
        start.kind != IcsTime::Kind::date)
        until = IcsCodec::sameKindAs(start, until.instant());
    // A date UNTIL takes in the whole of its day, and an all-day series compares dates alone.
    if (until.kind == IcsTime::Kind::date || start.kind == IcsTime::Kind::date)
        return until.date.toJulianDay() * seriesDaySecs + (start.kind == IcsTime::Kind::date ? 0 : 86399);
    return IcsRuleWalk::wallSecs(until.date, until.time);
}

// The wall day of an instant on the clock of `start`.
qint64 wallDayOf(const IcsTime &start, const QDateTime &instant)
{
    const IcsTime t = IcsCodec::sameKindAs(start, instant);
    return t.date.isValid() ? t.date.toJulianDay() : 0;
}

// What one day of a series holds while its rules, dates and start are gathered.
struct DayGather
{
    qint64 dense = 0;             // the starts of rules too busy that day to list them
    std::vector<int> listed;      // the starts of every other rule, its dates and its start
    std::vector<int> denseFirsts; // the first start of each hour of the busy rules
    std::vector<const IcsRuleWalk *> denseWalks;
};

// The starts between two days of a rule on a calendar scale other than the Gregorian one, through
// libical's iterator: yearly and monthly rules alone, which it steps a month at a time.
template <typename Add>
void scaleStarts(const QString &text, const IcsTime &start, qint64 firstDay, qint64 lastDay, IcsSteps &steps,
                 const Add &add)
{
    icalrecurrencetype r = icalrecurrencetype_from_string(text.toUtf8().constData());
    if (r.freq != ICAL_YEARLY_RECURRENCE && r.freq != ICAL_MONTHLY_RECURRENCE) return;
    if (!icaltime_is_null_time(r.until) && start.kind != IcsTime::Kind::utc) {
        IcsTime until = IcsCodec::timeOf(nullptr, r.until, nullptr);
        if (until.kind == IcsTime::Kind::utc && start.kind != IcsTime::Kind::date)
            until = IcsCodec::sameKindAs(start, until.instant());
        icaltimetype u = IcsCodec::icalTimeOf(until);
        if (start.kind == IcsTime::Kind::date) {
            u.is_date = 1;
            u.hour = u.minute = u.second = 0;
        }
        u.zone = nullptr;
        r.until = u;
    }
    icalrecur_iterator *it = icalrecur_iterator_new(r, IcsCodec::icalTimeOf(start));
    if (!it) return;
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && steps.take();
         t = icalrecur_iterator_next(it)) {
        const qint64 day = QDate(t.year, t.month, t.day).toJulianDay();
        if (day > lastDay) break;
        if (day >= firstDay) add(day, t.is_date ? 0 : t.hour * 3600 + t.minute * 60 + t.second);
    }
    icalrecur_iterator_free(it);
}

} // namespace

qint64 IcsSeries::settle(const std::atomic<bool> *cancel)
{
    qint64 taken = 0;
    // One override stands for an instance: the first of several for the same one.
    QSet<qint64> seen;
    m_overrides.removeIf([&seen](const Component &o) {
        const qint64 ms = o.recurrenceId->instant().toMSecsSinceEpoch();
        if (seen.contains(ms)) return true;
        seen.insert(ms);
        return false;
    });
    m_overrides.squeeze();
    for (const Component &o : std::as_const(m_overrides))
        m_overriddenMs.push_back(o.recurrenceId->instant().toMSecsSinceEpoch());
    std::sort(m_overriddenMs.begin(), m_overriddenMs.end());
    if (!m_master) return taken;
    Component &m = *m_master;
    for (const IcsTime &ex : std::as_const(m.exdates))
        m.excludedMs.push_back(ex.kind == IcsTime::Kind::date ? ex.date.startOfDay().toMSecsSinceEpoch()
                                                              : ex.instant().toMSecsSinceEpoch());
    std::sort(m.excludedMs.begin(), m.excludedMs.end());
    // Each excluded date is a step; the series walks on their instants alone from here.
    taken += m.exdates.size();
    m.exdates = QList<IcsTime>();
    const qint64 startDay = m.start.date.toJulianDay();
    const int startSec = m.start.kind == IcsTime::Kind::date ? 0 : m.start.time.msecsSinceStartOfDay() / 1000;
    for (const QString &text : std::as_const(m.rrules)) {
        const icalrecurrencetype r = icalrecurrencetype_from_string(text.toUtf8().constData());
        std::optional<IcsRule> rule;
        if (r.freq != ICAL_NO_RECURRENCE && m.start.isValid())
            rule = IcsRule::read(r, startDay, startSec, m.start.kind == IcsTime::Kind::date,
                                 untilOnStartClock(r, m.start));
        if (rule) {
            IcsSteps steps(settleSteps, cancel);
            IcsRuleWalk::settle(*rule, steps);
            m_cut = m_cut || rule->cut;
            taken += steps.taken();
        }
        m.rules.append(std::move(rule));
    }
    return taken;
}

QList<IcsSeries::Start> IcsSeries::shownStarts(const QDateTime &from, const QDateTime &limit,
                                               IcsSteps &steps) const
{
    QList<Start> kept;
    if (!m_master || !m_master->start.isValid()) return kept;
    const Component &m = *m_master;
    const qint64 startDay = m.start.date.toJulianDay();
    const bool allDay = m.start.kind == IcsTime::Kind::date;
    // Each RDATE on the start's wall clock. An RDATE on the start's own clock keeps it; one in another
    // zone (its own TZID) or in UTC is the instant it names. The set holds every one of them, those
    // before the start too: the series begins at its earliest.
    std::vector<IcsTime> listed;
    listed.reserve(size_t(m.rdates.size()));
    qint64 seriesFirstDay = startDay;
    for (const IcsTime &rd : m.rdates) {
        const bool sameClock = rd.kind == m.start.kind && rd.kind != IcsTime::Kind::utc &&
                               (rd.kind != IcsTime::Kind::zoned || rd.tzid == m.start.tzid);
        IcsTime at =
            sameClock ? m.start.withWallClock(rd.date, rd.time) : IcsCodec::sameKindAs(m.start, rd.instant());
        if (!at.date.isValid()) continue;
        seriesFirstDay = std::min(seriesFirstDay, at.date.toJulianDay());
        listed.push_back(std::move(at));
    }
    const qint64 fromMs = from.isValid() ? from.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    const qint64 limitMs = limit.toMSecsSinceEpoch();
    // Whole days of the start's wall clock, a day more either side for any change of offset between
    // a wall clock and its instant.
    const qint64 firstDay =
        from.isValid() ? std::max(seriesFirstDay, wallDayOf(m.start, from) - 1) : seriesFirstDay;
    const qint64 lastDay = std::min(IcsRuleWalk::lastDay, wallDayOf(m.start, limit) + 1);
    if (lastDay < firstDay) return kept;

    std::map<qint64, DayGather> days;
    const auto addListed = [&](qint64 day, int sec) {
        if (day >= firstDay && day <= lastDay) days[day].listed.push_back(sec);
    };
    addListed(startDay, allDay ? 0 : m.start.time.msecsSinceStartOfDay() / 1000);
    for (const IcsTime &at : listed)
        addListed(at.date.toJulianDay(), allDay ? 0 : at.time.msecsSinceStartOfDay() / 1000);
    std::vector<std::unique_ptr<IcsRuleWalk>> walks;
    for (qsizetype i = 0; i < m.rules.size(); ++i) {
        const std::optional<IcsRule> &rule = m.rules[i];
        if (!rule) {
            scaleStarts(m.rrules[i], m.start, firstDay, lastDay, steps, addListed);
            continue;
        }
        walks.push_back(std::make_unique<IcsRuleWalk>(*rule, firstDay, lastDay));
        IcsRuleWalk &walk = *walks.back();
        while (std::optional<IcsRuleWalk::Day> d = walk.next(steps)) {
            if (d->day > lastDay) break;
            DayGather &g = days[d->day];
            if (d->listed()) {
                g.listed.insert(g.listed.end(), d->secs.cbegin(), d->secs.cend());
            } else {
                g.dense += d->count;
                g.denseFirsts.insert(g.denseFirsts.end(), d->secs.cbegin(), d->secs.cend());
                g.denseWalks.push_back(&walk);
            }
        }
    }

    const auto excluded = [&](const IcsTime &t, qint64 ms) {
        if (m.excludedMs.empty()) return false;
        steps.take();
        const auto has = [&](qint64 key) {
            return std::binary_search(m.excludedMs.cbegin(), m.excludedMs.cend(), key);
        };
        return has(ms) || (allDay && has(t.date.startOfDay().toMSecsSinceEpoch()));
    };
    std::vector<std::pair<qint64, IcsTime>> dayStarts;
    for (auto &entry : days) {
        const qint64 day = entry.first;
        DayGather &g = entry.second;
        std::sort(g.listed.begin(), g.listed.end());
        g.listed.erase(std::unique(g.listed.begin(), g.listed.end()), g.listed.end());
        const QDate date = QDate::fromJulianDay(day);
        const auto timeOf = [&](int sec) {
            return m.start.withWallClock(date, QTime::fromMSecsSinceStartOfDay(sec * 1000));
        };
        // Every start of the day, or the first of each hour where busy rules hold more than a list.
        std::vector<int> candidates = g.listed;
        qint64 total = qint64(g.listed.size());
        if (g.dense > 0) {
            // The listed starts that none of the busy rules holds count beside them.
            total = g.dense;
            for (const int sec : g.listed) {
                const bool inDense = std::any_of(g.denseWalks.cbegin(), g.denseWalks.cend(),
                                                 [&](const IcsRuleWalk *w) { return w->startsAt(day, sec); });
                if (!inDense) ++total;
            }
            candidates.insert(candidates.end(), g.denseFirsts.cbegin(), g.denseFirsts.cend());
            std::sort(candidates.begin(), candidates.end());
            candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        }
        dayStarts.clear();
        for (const int sec : candidates) {
            const IcsTime at = timeOf(sec);
            const qint64 ms = at.instant().toMSecsSinceEpoch();
            if (excluded(at, ms)) {
                --total;
                continue;
            }
            dayStarts.emplace_back(ms, at);
        }
        std::stable_sort(dayStarts.begin(), dayStarts.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        // Two wall clocks a change of offset reads as one instant are one start.
        const auto same = std::unique(dayStarts.begin(), dayStarts.end(),
                                      [](const auto &a, const auto &b) { return a.first == b.first; });
        total -= qint64(dayStarts.end() - same);
        dayStarts.erase(same, dayStarts.end());
        qint64 unshown = 0;
        if (total > dayShownMax) {
            // A busy day keeps the first start of each few hours of its wall clock.
            std::optional<int> lastBlock;
            std::erase_if(dayStarts, [&](const auto &s) {
                const int block = s.second.time.hour() / busyDayHours;
                if (lastBlock == block) return true;
                lastBlock = block;
                return false;
            });
            unshown = std::max<qint64>(0, total - qint64(dayStarts.size()));
        }
        for (auto &[ms, at] : dayStarts)
            if (ms >= fromMs && ms < limitMs) kept.append(Start{std::move(at), ms, unshown});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Start &a, const Start &b) { return a.ms < b.ms; });
    return kept;
}

IcsSeries::RuleSplit IcsSeries::ruleSplit(const QString &ruleText, const QDateTime &instant) const
{
    RuleSplit out;
    if (!m_master || !m_master->start.isValid()) return out;
    const Component &m = *m_master;
    const bool allDay = m.start.kind == IcsTime::Kind::date;
    const IcsTime at = IcsCodec::sameKindAs(m.start, instant);
    const qint64 day = at.date.toJulianDay();
    const int sec = allDay ? 0 : at.time.msecsSinceStartOfDay() / 1000;
    const qint64 startDay = m.start.date.toJulianDay();
    const int startSec = allDay ? 0 : m.start.time.msecsSinceStartOfDay() / 1000;
    const auto wallClock = [&](qint64 wall) {
        return m.start.withWallClock(
            QDate::fromJulianDay(IcsRuleDay::floorDiv(wall, IcsRuleDay::daySecs)),
            QTime::fromMSecsSinceStartOfDay(int(IcsRuleDay::floorMod(wall, IcsRuleDay::daySecs)) * 1000));
    };
    const icalrecurrencetype r = icalrecurrencetype_from_string(ruleText.toUtf8().constData());
    if (r.freq == ICAL_NO_RECURRENCE) return out;
    IcsSteps steps(settleSteps);
    if (IcsRule::walkedByLibical(r)) {
        qint64 seen = 0;
        std::optional<qint64> last;
        scaleStarts(ruleText, m.start, startDay, day, steps, [&](qint64 d, int s) {
            if (d == day && s >= sec) return;
            ++seen;
            last = d * IcsRuleDay::daySecs + s;
        });
        if (!steps.spent())
            out.used = seen;
        else if (last)
            out.lastShown = wallClock(*last);
        return out;
    }
    std::optional<IcsRule> rule = IcsRule::read(r, startDay, startSec, allDay, untilOnStartClock(r, m.start));
    if (!rule) return out;
    IcsRuleWalk::settle(*rule, steps);
    if (!rule->cut) {
        IcsSteps counting(settleSteps);
        out.used = IcsRuleWalk::countBefore(*rule, day, sec, counting);
    }
    if (!out.used && rule->untilWall) out.lastShown = wallClock(*rule->untilWall);
    return out;
}

namespace {
// Whether an instance from `startMs` to `endMs` overlaps the window [fromMs, toMs) of instants in
// milliseconds since the epoch. The window comes in as numbers: a local-time bound would go through
// the C library's time-zone conversion (under a process-wide lock) at every comparison.
bool seriesOverlaps(qint64 start, qint64 endMs, bool allDay, qint64 fromMs, qint64 toMs)
{
    const qint64 end = endMs + (allDay ? 1000 : 0);
    if (!(start < toMs)) return false;
    return end > fromMs || (end == start && start >= fromMs);
}
} // namespace

bool IcsSeries::overlaps(const EventRecord &r, qint64 fromMs, qint64 toMs)
{
    return seriesOverlaps(r.start.toMSecsSinceEpoch(), r.end.toMSecsSinceEpoch(), r.isAllDay, fromMs, toMs);
}

bool IcsSeries::overlaps(const Placed &at, qint64 fromMs, qint64 toMs) const
{
    return seriesOverlaps(at.start.toMSecsSinceEpoch(), at.end.toMSecsSinceEpoch(),
                          component(at).base.isAllDay, fromMs, toMs);
}

QList<EventRecord> IcsSeries::instances(const QDateTime &from, const QDateTime &to, IcsSteps &steps) const
{
    const std::vector<Placed> all = placed(from, to, steps);
    QList<EventRecord> out;
    out.reserve(qsizetype(all.size()));
    for (const Placed &at : all)
        out.append(record(at));
    return out;
}

std::vector<IcsSeries::Placed> IcsSeries::placed(const QDateTime &from, const QDateTime &to,
                                                 IcsSteps &steps) const
{
    std::vector<Placed> out;
    const qint64 fromMs = from.toMSecsSinceEpoch();
    const qint64 toMs = to.toMSecsSinceEpoch();
    for (qsizetype i = 0; i < m_overrides.size(); ++i) {
        if (!steps.take()) return out;
        Placed at = place(qint32(i), *m_overrides[i].recurrenceId);
        if (overlaps(at, fromMs, toMs)) out.push_back(std::move(at));
    }
    if (!m_master) return out;
    if (!m_master->base.hasRecurrence) {
        Placed at = place(-1, m_master->start);
        if (overlaps(at, fromMs, toMs)) out.push_back(std::move(at));
        return out;
    }
    // An instance that starts up to its length before the window still overlaps it. The bounds go
    // on as UTC instants: the same instants, without a local-time conversion per comparison.
    const QDateTime fromUtc = QDateTime::fromMSecsSinceEpoch(fromMs - (m_reachSecs + 1) * 1000, Qt::UTC);
    const QDateTime toUtc = QDateTime::fromMSecsSinceEpoch(toMs, Qt::UTC);
    for (const Start &s : shownStarts(fromUtc, toUtc, steps)) {
        if (std::binary_search(m_overriddenMs.cbegin(), m_overriddenMs.cend(), s.ms)) continue;
        Placed at = place(-1, s.at);
        at.unshown = s.unshown;
        if (overlaps(at, fromMs, toMs)) out.push_back(std::move(at));
    }
    return out;
}

std::optional<EventRecord> IcsSeries::instanceAt(const QDateTime &occurrenceDate) const
{
    const qint64 ms = occurrenceDate.toMSecsSinceEpoch();
    for (qsizetype i = 0; i < m_overrides.size(); ++i) {
        if (m_overrides[i].recurrenceId->instant().toMSecsSinceEpoch() == ms)
            return record(place(qint32(i), *m_overrides[i].recurrenceId));
    }
    if (!m_master) return std::nullopt;
    if (!m_master->base.hasRecurrence)
        return m_master->start.instant() == occurrenceDate ? std::optional(record(place(-1, m_master->start)))
                                                           : std::nullopt;
    IcsSteps steps(windowSteps);
    for (const Start &s : shownStarts(occurrenceDate, occurrenceDate.addSecs(1), steps)) {
        if (s.ms != ms) continue;
        Placed at = place(-1, s.at);
        at.unshown = s.unshown;
        return record(at);
    }
    return std::nullopt;
}

} // namespace tessel::calendar
