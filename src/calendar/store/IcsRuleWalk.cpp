/*
 * Walks the days on which a rule starts, in order, and turns a rule's count into an end. The
 * constructor narrows the range and finds the first period or day. `next` hands out days queued in
 * `m_ready`, which `advance` refills from the following periods, or from single days for rules
 * finer than a day; `IcsRuleDay` supplies the times. Work is paid for in `IcsSteps`, so an empty
 * answer from `next` means either the end or a spent budget, and the caller must ask which.
 */
#include "calendar/store/IcsRuleWalk.h"

#include "calendar/store/IcsScaleDays.h"
#include "calendar/store/IcsSteps.h"

#include <QDate>

#include <algorithm>
#include <bit>
#include <limits>

namespace tessel::calendar {

namespace {

using Freq = IcsRule::Freq;

} // namespace

qint64 IcsRuleWalk::wallSecs(const QDate &date, const QTime &time)
{
    if (!date.isValid()) return std::numeric_limits<qint64>::min();
    return date.toJulianDay() * IcsRuleDay::daySecs + time.msecsSinceStartOfDay() / 1000;
}

IcsRuleWalk::IcsRuleWalk(const IcsRule &rule, qint64 fromDay, qint64 toDay) : m_rule(rule), m_days(rule)
{
    m_fromDay = std::max(fromDay, rule.startDay);
    m_untilDay = std::min(lastDay, toDay);
    // An end on the last day itself is taken too, because it may cut that day short; a later one
    // changes nothing.
    if (rule.untilWall && IcsRuleDay::floorDiv(*rule.untilWall, IcsRuleDay::daySecs) <= m_untilDay) {
        m_untilDay = IcsRuleDay::floorDiv(*rule.untilWall, IcsRuleDay::daySecs);
        m_untilSec = int(IcsRuleDay::floorMod(*rule.untilWall, IcsRuleDay::daySecs));
    }
    if ((rule.untilWall && *rule.untilWall < rule.startDay * IcsRuleDay::daySecs + rule.startSec) ||
        m_days.never())
        m_none = true;
    const QDate start = QDate::fromJulianDay(rule.startDay);
    m_startYear = start.year();
    m_monthIndex0 = qint64(start.year()) * 12 + start.month() - 1;
    // The first day of the start's week, from which weeks are counted: a Wednesday start goes back
    // 2 days for weeks from Monday and 3 for weeks from Sunday.
    m_weekStart0 = rule.startDay - (IcsRuleDay::weekdayOf(rule.startDay) - rule.weekStart + 7) % 7;

    // With an interval, the period found may lie wholly before `m_fromDay`, when that day falls in
    // a skipped stretch; `advance` drops days outside the range.
    if (rule.byDays())
        m_period = std::max<qint64>(0, periodOf(m_fromDay));
    else
        m_nextDay = m_fromDay;
    if (m_fromDay > m_untilDay) m_done = true;
    // A period's every day, for BYSETPOS to pick from its whole set.
    if (!rule.scaleDays.isEmpty())
        m_scale = std::make_unique<IcsScaleDays>(
            rule.scaleDays, rule.startDay, rule.byDays() ? periodFirstDay(m_period) : m_fromDay, m_untilDay);
}

// Defined where `IcsScaleDays` is a complete type, which destroying `m_scale` needs.
IcsRuleWalk::~IcsRuleWalk() = default;

bool IcsRuleWalk::passes(qint64 day, IcsSteps &steps)
{
    return m_days.passes(day) && (!m_scale || m_scale->holds(day, steps));
}

int IcsRuleWalk::loOf(qint64 day) const
{
    return day == m_rule.startDay ? m_rule.startSec : 0;
}

int IcsRuleWalk::hiOf(qint64 day) const
{
    return day == m_untilDay ? m_untilSec : 86399;
}

// Numbers the kept periods from 0 at the start's own. A day in a skipped period gets the number of
// the kept one before it: every third month from January puts March in 0. `inPeriodProgression`
// tells the two apart.
qint64 IcsRuleWalk::periodOf(qint64 day) const
{
    const qint64 iv = m_rule.interval;
    switch (m_rule.freq) {
    case Freq::weekly:
        return IcsRuleDay::floorDiv(day - m_weekStart0, 7 * iv);
    case Freq::monthly: {
        const QDate d = QDate::fromJulianDay(day);
        return IcsRuleDay::floorDiv(qint64(d.year()) * 12 + d.month() - 1 - m_monthIndex0, iv);
    }
    case Freq::yearly:
        return IcsRuleDay::floorDiv(QDate::fromJulianDay(day).year() - m_startYear, iv);
    default:
        return IcsRuleDay::floorDiv(day - m_rule.startDay, iv);
    }
}

bool IcsRuleWalk::inPeriodProgression(qint64 day) const
{
    const qint64 iv = m_rule.interval;
    switch (m_rule.freq) {
    case Freq::weekly:
        return IcsRuleDay::floorMod(IcsRuleDay::floorDiv(day - m_weekStart0, 7), iv) == 0;
    case Freq::monthly: {
        const QDate d = QDate::fromJulianDay(day);
        return IcsRuleDay::floorMod(qint64(d.year()) * 12 + d.month() - 1 - m_monthIndex0, iv) == 0;
    }
    case Freq::yearly:
        return IcsRuleDay::floorMod(QDate::fromJulianDay(day).year() - m_startYear, iv) == 0;
    default:
        return IcsRuleDay::floorMod(day - m_rule.startDay, iv) == 0;
    }
}

// The day may precede the rule's start, as a year's 1 January can. Past year 9999 the answer lies
// beyond `m_untilDay`, which is at most `lastDay`, so `advance` stops.
qint64 IcsRuleWalk::periodFirstDay(qint64 k) const
{
    const qint64 iv = m_rule.interval;
    switch (m_rule.freq) {
    case Freq::weekly:
        return m_weekStart0 + k * 7 * iv;
    case Freq::monthly: {
        const qint64 index = m_monthIndex0 + k * iv;
        if (index / 12 > 9999) return lastDay + 1;
        // The index counts months from year 0: 5 months on from October 2024 is 24302, which
        // splits into 2025 and remainder 2, March.
        return QDate(int(index / 12), int(index % 12) + 1, 1).toJulianDay();
    }
    case Freq::yearly: {
        const qint64 year = m_startYear + k * iv;
        if (year > 9999) return lastDay + 1;
        return QDate(int(year), 1, 1).toJulianDay();
    }
    default:
        return m_rule.startDay + k * iv;
    }
}

// The days come in order and are not cut to the walk's range, because BYSETPOS counts over the
// whole period. When steps run out it returns with only part of them, so the caller must check the
// budget before using the list.
void IcsRuleWalk::periodDays(qint64 k, std::vector<qint64> &days, IcsSteps &steps)
{
    days.clear();
    const qint64 first = periodFirstDay(k);
    qint64 length = 1;
    switch (m_rule.freq) {
    case Freq::weekly:
        length = 7;
        break;
    case Freq::monthly:
        length = QDate::fromJulianDay(first).daysInMonth();
        break;
    case Freq::yearly: {
        // Only the months the rule names are looked at.
        const QDate jan1 = QDate::fromJulianDay(first);
        for (int month = 1; month <= 12; ++month) {
            if (m_rule.months && !(m_rule.months >> month & 1)) continue;
            const QDate at(jan1.year(), month, 1);
            const qint64 from = at.toJulianDay();
            if (!steps.take(at.daysInMonth())) return;
            for (qint64 d = from; d < from + at.daysInMonth(); ++d)
                if (passes(d, steps)) days.push_back(d);
        }
        return;
    }
    default:
        break;
    }
    // A month the rule leaves out holds none of its days.
    if (m_rule.months && m_rule.freq != Freq::weekly &&
        !(m_rule.months >> QDate::fromJulianDay(first).month() & 1))
        return;
    if (!steps.take(length)) return;
    for (qint64 d = first; d < first + length; ++d)
        if (passes(d, steps)) days.push_back(d);
}

void IcsRuleWalk::advance(IcsSteps &steps)
{
    const IcsRule &r = m_rule;
    if (m_none) {
        m_done = true;
        return;
    }
    if (!r.byDays()) {
        // A finer rule: the next day that passes, from day to day.
        while (!m_done && m_ready.empty()) {
            if (m_nextDay > m_untilDay) {
                m_done = true;
                return;
            }
            if (!steps.take()) return;
            const qint64 day = m_nextDay++;
            const QDate date = QDate::fromJulianDay(day);
            // From 10 March the jump is 31 - 10 + 1 = 22 days, to 1 April.
            if (r.months && !(r.months >> date.month() & 1)) {
                // A month the rule leaves out is stepped over whole.
                m_nextDay = std::max(m_nextDay, day - date.day() + date.daysInMonth() + 1);
                continue;
            }
            if (!passes(day, steps)) continue;
            Day out;
            const qint64 work = m_days.evaluate(day, loOf(day), hiOf(day), out);
            if (out.count > 0) m_ready.push_back(std::move(out));
            // Paid after the day is queued, so a day already worked out is handed on even if it
            // uses up the budget.
            if (!steps.take(work)) return;
        }
        return;
    }
    std::vector<qint64> days;
    while (!m_done && m_ready.empty()) {
        const qint64 first = periodFirstDay(m_period);
        if (first > m_untilDay) {
            m_done = true;
            return;
        }
        if (!steps.take()) return;
        periodDays(m_period, days, steps);
        // A period cut short by the budget is dropped, since BYSETPOS would pick from an
        // incomplete set. `m_period` has not moved yet, so the period does not count as done.
        if (steps.spent()) return;
        ++m_period;
        if (r.freq == Freq::daily && r.months) {
            // A daily rule steps over a month it leaves out to the first of its days after it.
            const QDate date = QDate::fromJulianDay(first);
            if (!(r.months >> date.month() & 1)) {
                const qint64 nextMonth = first - date.day() + date.daysInMonth() + 1;
                // Rounds up to the first kept day in or after the next month: every 3 days from 1
                // January, with 31 days to go, gives (31 + 2) / 3 = 11, which is 3 February.
                m_period = std::max(m_period, (nextMonth - r.startDay + r.interval - 1) / r.interval);
            }
        }
        if (r.setPos.isEmpty()) {
            qint64 work = 0;
            for (const qint64 day : days) {
                if (day < m_fromDay || day > m_untilDay) continue;
                Day out;
                work += m_days.evaluate(day, loOf(day), hiOf(day), out);
                if (out.count > 0) m_ready.push_back(std::move(out));
            }
            if (!steps.take(work)) return;
            continue;
        }
        // BYSETPOS picks from the period's whole set: every time of every day, in order.
        const QList<int> hours = IcsRuleDay::bits(r.hours);
        const QList<int> minutes = IcsRuleDay::bits(r.minutes);
        const QList<int> seconds = IcsRuleDay::bits(r.seconds);
        const qint64 perDay = qint64(hours.size()) * minutes.size() * seconds.size();
        const qint64 n = qint64(days.size()) * perDay;
        std::vector<qint64> picks;
        for (const int p : r.setPos) {
            // The set is ordered by day, hour, minute and second, so division splits an index.
            // With three days, hours 9 and 17 and a single minute and second, `perDay` is 2 and -1
            // gives index 5: the third day at 17:00. An empty set yields no index, so the
            // divisions below are not reached with `perDay` zero.
            const std::optional<qint64> i = IcsRuleDay::setPosIndex(p, n);
            if (!i) continue;
            const qint64 day = days[size_t(*i / perDay)];
            const qint64 t = *i % perDay;
            const int sec = hours[t / (minutes.size() * seconds.size())] * 3600 +
                            minutes[t / seconds.size() % minutes.size()] * 60 + seconds[t % seconds.size()];
            // The range is applied after the pick, since times before the start or after the end
            // still take up positions.
            if (day < m_fromDay || day > m_untilDay || sec < loOf(day) || sec > hiOf(day)) continue;
            picks.push_back(day * IcsRuleDay::daySecs + sec);
        }
        // Positions may be out of order or name one time twice, as 1 and -1 do in a set of one.
        std::sort(picks.begin(), picks.end());
        picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
        if (!steps.take(qint64(picks.size()))) return;
        for (const qint64 wall : picks) {
            const qint64 day = wall / IcsRuleDay::daySecs;
            // Picks are listed whatever their number, so `listed()` holds for these days. `settle`
            // and `countBefore` rely on that, because `evaluate` does not apply BYSETPOS to daily
            // or coarser rules.
            if (m_ready.empty() || m_ready.back().day != day) m_ready.push_back(Day{day, 0, {}});
            m_ready.back().secs.push_back(int(wall % IcsRuleDay::daySecs));
            ++m_ready.back().count;
        }
    }
}

std::optional<IcsRuleWalk::Day> IcsRuleWalk::next(IcsSteps &steps)
{
    if (m_readyAt >= m_ready.size()) {
        m_ready.clear();
        m_readyAt = 0;
        advance(steps);
        if (m_ready.empty()) return std::nullopt;
    }
    return std::move(m_ready[m_readyAt++]);
}

// Tests the moment by arithmetic, without walking the days since the start. BYSETPOS is the
// exception, as it needs the period's whole set.
bool IcsRuleWalk::startsAt(qint64 day, int sec) const
{
    const IcsRule &r = m_rule;
    if (m_none || day < r.startDay || (day == r.startDay && sec < r.startSec)) return false;
    if (r.untilWall && day * IcsRuleDay::daySecs + sec > *r.untilWall) return false;
    if (r.byDays()) {
        if (!inPeriodProgression(day) || !m_days.passes(day)) return false;
        if (!r.setPos.isEmpty()) {
            // The period's picks, as a walk begun on that day gives them.
            IcsRuleWalk walk(r, periodFirstDay(periodOf(day)));
            IcsSteps steps(std::numeric_limits<qint64>::max());
            while (const std::optional<Day> d = walk.next(steps)) {
                if (d->day > day) break;
                if (d->day == day) return std::binary_search(d->secs.cbegin(), d->secs.cend(), sec);
            }
            return false;
        }
    } else if (!m_days.passes(day)) {
        return false;
    }
    if (!r.scaleDays.isEmpty()) {
        IcsScaleDays scale(r.scaleDays, r.startDay, day, day);
        IcsSteps steps(std::numeric_limits<qint64>::max());
        if (!scale.holds(day, steps)) return false;
    }
    return m_days.hasStart(day, sec);
}

// Sets `untilWall` to the last start the count allows, unless an existing end is earlier. Evenly
// spaced rules are solved by arithmetic and the rest are walked.
void IcsRuleWalk::settle(IcsRule &rule, IcsSteps &steps)
{
    if (rule.count <= 0) return;
    // A rule with no BY part finer than a day steps evenly: its last start is a sum away.
    if (rule.plain && !rule.byDays()) {
        const qint64 unit = rule.freq == Freq::secondly ? 1 : rule.freq == Freq::minutely ? 60 : 3600;
        const qint64 start = rule.startDay * IcsRuleDay::daySecs + rule.startSec;
        const qint64 room = (lastDay + 1) * IcsRuleDay::daySecs - start;
        // Comparing by division keeps the product from overflowing. If the last start would lie
        // past `lastDay`, no end is set and the walk's own limit applies. Every 6 hours, 5 times,
        // ends 4 * 6 * 3600 seconds after the start.
        if ((rule.count - 1) <= room / (unit * rule.interval)) {
            const qint64 last = start + (rule.count - 1) * unit * rule.interval;
            rule.untilWall = std::min(rule.untilWall.value_or(last), last);
        }
        steps.take();
        return;
    }
    // So does a daily rule that picks no days: each of its days holds the same times, the first day
    // those from the series' start on.
    if (rule.freq == Freq::daily && !rule.months && rule.monthDays.isEmpty() && rule.yearDays.isEmpty() &&
        rule.weekNos.isEmpty() && rule.weekDays.isEmpty() && rule.setPos.isEmpty() &&
        rule.scaleDays.isEmpty()) {
        IcsRuleWalk walk(rule, rule.startDay);
        Day first;
        walk.m_days.evaluate(rule.startDay, rule.startSec, 86399, first);
        const qint64 perDay =
            qint64(std::popcount(rule.hours)) * std::popcount(rule.minutes) * std::popcount(rule.seconds);
        qint64 day = rule.startDay;
        qint64 nth = rule.count;
        if (nth > first.count) {
            const qint64 rest = nth - first.count;
            // With 3 times a day, 2 left on the first day and a count of 9, `rest` is 7, `days`
            // rounds up to 3 and `nth` becomes 7 - 2 * 3 = 1: the first time of the third kept day
            // after the start.
            const qint64 days = (rest + perDay - 1) / perDay;
            if (days > (lastDay - rule.startDay) / rule.interval) {
                steps.take();
                return;
            }
            day = rule.startDay + days * rule.interval;
            nth = rest - (days - 1) * perDay;
        }
        int sec = 0;
        Day scratch;
        // Runs to the day's end rather than to `hiOf`, because an existing end could hide the nth
        // start and leave `sec` at 0; the minimum below applies that end.
        walk.m_days.evaluate(day, walk.loOf(day), 86399, scratch, nth, &sec);
        const qint64 last = day * IcsRuleDay::daySecs + sec;
        rule.untilWall = std::min(rule.untilWall.value_or(last), last);
        steps.take();
        return;
    }
    qint64 seen = 0;
    // One second before the start: if the budget ends before a day is seen, the end set below
    // precedes the start, and a walk of the rule then gives nothing.
    qint64 reached = rule.startDay * IcsRuleDay::daySecs + rule.startSec - 1;
    std::optional<qint64> last;
    {
        IcsRuleWalk walk(rule, rule.startDay);
        while (const std::optional<Day> d = walk.next(steps)) {
            if (seen + d->count >= rule.count) {
                const qint64 nth = rule.count - seen;
                int sec = 0;
                if (d->listed()) {
                    sec = d->secs[size_t(nth - 1)];
                } else {
                    Day scratch;
                    walk.m_days.evaluate(d->day, walk.loOf(d->day), walk.hiOf(d->day), scratch, nth, &sec);
                }
                last = d->day * IcsRuleDay::daySecs + sec;
                break;
            }
            seen += d->count;
            reached = d->day * IcsRuleDay::daySecs + 86399;
        }
    }
    // A walk that ends by itself short of the count needs no new end, because the rule's own
    // limits stop it first.
    if (!last && steps.spent()) {
        // Out of steps: the rule keeps the days it reached.
        rule.cut = true;
        last = reached;
    }
    if (last) rule.untilWall = std::min(rule.untilWall.value_or(*last), *last);
}

std::optional<qint64> IcsRuleWalk::countBefore(const IcsRule &rule, qint64 day, int sec, IcsSteps &steps)
{
    qint64 seen = 0;
    IcsRuleWalk walk(rule, rule.startDay, day);
    while (const std::optional<Day> d = walk.next(steps)) {
        if (d->day < day) {
            seen += d->count;
            continue;
        }
        if (d->listed()) {
            // With starts at 36000 and 50400, a `sec` of 50400 adds 1, as the moment itself is not
            // counted.
            seen += std::lower_bound(d->secs.cbegin(), d->secs.cend(), sec) - d->secs.cbegin();
        } else {
            Day part;
            // The bound is inclusive, hence `sec - 1`; with `sec` 0 the range is empty and the
            // count is 0.
            walk.m_days.evaluate(day, walk.loOf(day), std::min(walk.hiOf(day), sec - 1), part);
            seen += part.count;
        }
        return seen;
    }
    // Tells a spent budget from a walk that ended with no start on `day`, so that a partial count
    // is not taken for the full one.
    if (steps.spent()) return std::nullopt;
    return seen;
}

} // namespace tessel::calendar
