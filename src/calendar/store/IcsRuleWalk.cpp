#include "calendar/store/IcsRuleWalk.h"

#include "calendar/store/IcsSteps.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace tessel::calendar {

namespace {

constexpr qint64 daySecs = 86400;
using Freq = IcsRule::Freq;

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

qint64 floorMod(qint64 a, qint64 b)
{
    const qint64 r = a % b;
    return r < 0 ? r + b : r;
}

// 1 Monday … 7 Sunday; day 0 of the Julian count is a Monday.
int weekdayOf(qint64 day)
{
    return int(floorMod(day, 7)) + 1;
}

// The bits lo…hi of a set of 60.
quint64 bitsBetween(int lo, int hi)
{
    lo = std::max(lo, 0);
    hi = std::min(hi, 59);
    if (lo > hi) return 0;
    return ((quint64(1) << (hi - lo + 1)) - 1) << lo;
}

// The place of the nth (from 0) set bit.
int nthBit(quint64 mask, qint64 n)
{
    for (; n > 0; --n)
        mask &= mask - 1;
    return std::countr_zero(mask);
}

QList<int> bitList(quint64 mask)
{
    QList<int> out;
    for (; mask; mask &= mask - 1)
        out.append(std::countr_zero(mask));
    return out;
}

// Where position `p` of BYSETPOS falls in a set of `n`; none outside it.
std::optional<qint64> setPosIndex(int p, qint64 n)
{
    const qint64 i = p > 0 ? p - 1 : n + p;
    if (i < 0 || i >= n) return std::nullopt;
    return i;
}

// The first day of week 1 of `year`: the week (from `weekStart`) that holds at least four of its days.
qint64 weekOneStart(int year, int weekStart)
{
    const qint64 jan1 = QDate(year, 1, 1).toJulianDay();
    const int back = (weekdayOf(jan1) - weekStart + 7) % 7;
    return 7 - back >= 4 ? jan1 - back : jan1 - back + 7;
}

bool weekNoMatches(qint64 day, int year, const QList<int> &weekNos, int weekStart)
{
    qint64 start = weekOneStart(year, weekStart);
    if (day < start) {
        --year;
        start = weekOneStart(year, weekStart);
    } else if (const qint64 next = weekOneStart(year + 1, weekStart); day >= next) {
        ++year;
        start = next;
    }
    const qint64 n = (day - start) / 7 + 1;
    const qint64 weeks = (weekOneStart(year + 1, weekStart) - start) / 7;
    for (const int w : weekNos)
        if ((w > 0 && n == w) || (w < 0 && n == weeks + w + 1)) return true;
    return false;
}

bool signedDayMatches(const QList<int> &values, int day, int daysIn)
{
    for (const int v : values)
        if ((v > 0 && v == day) || (v < 0 && daysIn + v + 1 == day)) return true;
    return false;
}

} // namespace

qint64 IcsRuleWalk::wallSecs(const QDate &date, const QTime &time)
{
    if (!date.isValid()) return std::numeric_limits<qint64>::min();
    return date.toJulianDay() * daySecs + time.msecsSinceStartOfDay() / 1000;
}

IcsRuleWalk::IcsRuleWalk(const IcsRule &rule, qint64 fromDay, qint64 toDay) : m_rule(rule)
{
    m_fromDay = std::max(fromDay, rule.startDay);
    m_untilDay = std::min(lastDay, toDay);
    if (rule.untilWall && floorDiv(*rule.untilWall, daySecs) <= m_untilDay) {
        m_untilDay = floorDiv(*rule.untilWall, daySecs);
        m_untilSec = int(floorMod(*rule.untilWall, daySecs));
    }
    if (rule.untilWall && *rule.untilWall < rule.startDay * daySecs + rule.startSec) m_none = true;
    const QDate start = QDate::fromJulianDay(rule.startDay);
    m_startYear = start.year();
    m_monthIndex0 = qint64(start.year()) * 12 + start.month() - 1;
    m_weekStart0 = rule.startDay - (weekdayOf(rule.startDay) - rule.weekStart + 7) % 7;

    const QList<int> seconds = bitList(rule.seconds);
    switch (rule.freq) {
    case Freq::secondly:
        if (!rule.setPos.isEmpty() && !rule.setPos.contains(1) && !rule.setPos.contains(-1)) m_none = true;
        if (rule.interval > 1 && rule.interval < 60) {
            m_residueSeconds.assign(size_t(rule.interval), 0);
            for (int s = 0; s < 60; ++s)
                m_residueSeconds[size_t(s % rule.interval)] |= quint64(1) << s;
        }
        break;
    case Freq::minutely:
        if (rule.interval > 1 && rule.interval < 60) {
            m_residueMinutes.assign(size_t(rule.interval), 0);
            for (int m = 0; m < 60; ++m)
                m_residueMinutes[size_t(m % rule.interval)] |= quint64(1) << m;
        }
        m_minuteSeconds = rule.seconds;
        if (!rule.setPos.isEmpty()) {
            m_minuteSeconds = 0;
            for (const int p : rule.setPos)
                if (const auto i = setPosIndex(p, seconds.size()))
                    m_minuteSeconds |= quint64(1) << seconds[*i];
        }
        break;
    case Freq::hourly:
        if (!rule.setPos.isEmpty()) {
            const QList<int> minutes = bitList(rule.minutes);
            m_hourPattern.assign(60, 0);
            for (const int p : rule.setPos) {
                if (const auto i = setPosIndex(p, qint64(minutes.size()) * seconds.size()))
                    m_hourPattern[size_t(minutes[*i / seconds.size()])] |= quint64(1)
                                                                           << seconds[*i % seconds.size()];
            }
            for (int m = 0; m < 60; ++m) {
                if (m_hourPattern[size_t(m)] && m_patternFirst < 0)
                    m_patternFirst = m * 60 + std::countr_zero(m_hourPattern[size_t(m)]);
                m_patternCount += std::popcount(m_hourPattern[size_t(m)]);
            }
        }
        break;
    default:
        break;
    }
    if (rule.byDays())
        m_period = std::max<qint64>(0, periodOf(m_fromDay));
    else
        m_day = m_fromDay;
    if (m_fromDay > m_untilDay) m_done = true;
}

int IcsRuleWalk::loOf(qint64 day) const
{
    return day == m_rule.startDay ? m_rule.startSec : 0;
}

int IcsRuleWalk::hiOf(qint64 day) const
{
    return day == m_untilDay ? m_untilSec : 86399;
}

bool IcsRuleWalk::dayPasses(qint64 day) const
{
    const IcsRule &r = m_rule;
    // The weekday first: most rules name one and it costs no calendar arithmetic.
    const int weekday = weekdayOf(day);
    bool nthDay = false;
    if (!r.weekDays.isEmpty()) {
        bool any = false;
        for (const IcsRule::WeekDay &w : r.weekDays) {
            if (w.day != weekday) continue;
            any = true;
            nthDay = nthDay || w.nth != 0;
            if (w.nth == 0) {
                nthDay = false;
                break;
            }
        }
        if (!any) return false;
    }
    if (!r.months && r.monthDays.isEmpty() && r.yearDays.isEmpty() && r.weekNos.isEmpty() && !nthDay)
        return true;
    const QDate date = QDate::fromJulianDay(day);
    int year = 0;
    int month = 0;
    int dom = 0;
    date.getDate(&year, &month, &dom);
    if (r.months && !(r.months >> month & 1)) return false;
    if (!r.monthDays.isEmpty() && !signedDayMatches(r.monthDays, dom, date.daysInMonth())) return false;
    if (!r.yearDays.isEmpty() && !signedDayMatches(r.yearDays, date.dayOfYear(), date.daysInYear()))
        return false;
    if (!r.weekNos.isEmpty() && !weekNoMatches(day, year, r.weekNos, r.weekStart)) return false;
    if (!nthDay) return true;
    // An nth weekday counts within the month for a monthly rule or a yearly one that names months,
    // else within the year.
    const bool inMonth = r.freq == Freq::monthly || r.months != 0;
    const int at = inMonth ? dom : date.dayOfYear();
    const int length = inMonth ? date.daysInMonth() : date.daysInYear();
    for (const IcsRule::WeekDay &w : r.weekDays) {
        if (w.day != weekday) continue;
        if (w.nth == (at - 1) / 7 + 1 || w.nth == -((length - at) / 7 + 1)) return true;
    }
    return false;
}

qint64 IcsRuleWalk::periodOf(qint64 day) const
{
    const qint64 iv = m_rule.interval;
    switch (m_rule.freq) {
    case Freq::weekly:
        return floorDiv(day - m_weekStart0, 7 * iv);
    case Freq::monthly: {
        const QDate d = QDate::fromJulianDay(day);
        return floorDiv(qint64(d.year()) * 12 + d.month() - 1 - m_monthIndex0, iv);
    }
    case Freq::yearly:
        return floorDiv(QDate::fromJulianDay(day).year() - m_startYear, iv);
    default:
        return floorDiv(day - m_rule.startDay, iv);
    }
}

bool IcsRuleWalk::inPeriodProgression(qint64 day) const
{
    const qint64 iv = m_rule.interval;
    switch (m_rule.freq) {
    case Freq::weekly:
        return floorMod(floorDiv(day - m_weekStart0, 7), iv) == 0;
    case Freq::monthly: {
        const QDate d = QDate::fromJulianDay(day);
        return floorMod(qint64(d.year()) * 12 + d.month() - 1 - m_monthIndex0, iv) == 0;
    }
    case Freq::yearly:
        return floorMod(QDate::fromJulianDay(day).year() - m_startYear, iv) == 0;
    default:
        return floorMod(day - m_rule.startDay, iv) == 0;
    }
}

qint64 IcsRuleWalk::periodFirstDay(qint64 k) const
{
    const qint64 iv = m_rule.interval;
    switch (m_rule.freq) {
    case Freq::weekly:
        return m_weekStart0 + k * 7 * iv;
    case Freq::monthly: {
        const qint64 index = m_monthIndex0 + k * iv;
        if (index / 12 > 9999) return lastDay + 1;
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

void IcsRuleWalk::periodDays(qint64 k, std::vector<qint64> &days, IcsSteps &steps) const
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
                if (dayPasses(d)) days.push_back(d);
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
        if (dayPasses(d)) days.push_back(d);
}

quint64 IcsRuleWalk::minuteSeconds(qint64 day, int h, int m) const
{
    const IcsRule &r = m_rule;
    if (!(r.hours >> h & 1)) return 0;
    const qint64 iv = r.interval;
    switch (r.freq) {
    case Freq::secondly: {
        if (!(r.minutes >> m & 1)) return 0;
        if (iv == 1) return r.seconds;
        const qint64 minuteWall = day * daySecs + h * 3600 + m * 60;
        const qint64 first = floorMod(r.startDay * daySecs + r.startSec - minuteWall, iv);
        if (iv >= 60) return first < 60 ? r.seconds & (quint64(1) << first) : 0;
        return r.seconds & m_residueSeconds[size_t(first)];
    }
    case Freq::minutely:
        if (!(r.minutes >> m & 1)) return 0;
        if (floorMod(day * 1440 + h * 60 + m - (r.startDay * 1440 + r.startSec / 60), iv) != 0) return 0;
        return m_minuteSeconds;
    case Freq::hourly:
        if (floorMod(day * 24 + h - (r.startDay * 24 + r.startSec / 3600), iv) != 0) return 0;
        if (!m_hourPattern.empty()) return m_hourPattern[size_t(m)];
        return r.minutes >> m & 1 ? r.seconds : 0;
    default:
        return r.minutes >> m & 1 ? r.seconds : 0;
    }
}

bool IcsRuleWalk::wholeHour(qint64 day, int h, qint64 &count, int &first) const
{
    const IcsRule &r = m_rule;
    const qint64 iv = r.interval;
    quint64 minutes = r.minutes;
    quint64 seconds = r.seconds;
    switch (r.freq) {
    case Freq::secondly: {
        // Each minute of the hour holds the same seconds when the interval divides a minute (or is
        // one second).
        if (iv > 1 && (iv >= 60 || 60 % iv != 0)) return false;
        if (iv > 1)
            seconds &= m_residueSeconds[size_t(
                floorMod(r.startDay * daySecs + r.startSec - (day * daySecs + h * 3600), iv))];
        break;
    }
    case Freq::minutely: {
        if (iv >= 60) return false;
        if (iv > 1)
            minutes &= m_residueMinutes[size_t(
                floorMod(r.startDay * 1440 + r.startSec / 60 - (day * 1440 + h * 60), iv))];
        seconds = m_minuteSeconds;
        break;
    }
    case Freq::hourly:
        if (floorMod(day * 24 + h - (r.startDay * 24 + r.startSec / 3600), iv) != 0) {
            count = 0;
            first = -1;
            return true;
        }
        if (!m_hourPattern.empty()) {
            count = m_patternCount;
            first = m_patternFirst;
            return true;
        }
        break;
    default:
        break;
    }
    count = qint64(std::popcount(minutes)) * std::popcount(seconds);
    first = count > 0 ? h * 3600 + std::countr_zero(minutes) * 60 + std::countr_zero(seconds) : -1;
    return true;
}

qint64 IcsRuleWalk::evaluate(qint64 day, int lo, int hi, Day &out, qint64 nth, int *nthSec) const
{
    out.day = day;
    out.count = 0;
    out.secs.clear();
    if (m_none || lo > hi) return 1;
    const IcsRule &r = m_rule;
    // The minutes a start can fall in: a within-hour pattern names its own.
    const quint64 visit = m_hourPattern.empty() ? r.minutes : IcsRule::everySecond;
    std::array<int, 24> hourFirst;
    hourFirst.fill(-1);
    qint64 count = 0;
    qint64 work = 1;
    for (quint32 hours = r.hours; hours; hours &= hours - 1) {
        const int h = std::countr_zero(hours);
        const int hourBase = h * 3600;
        if (hourBase > hi) break;
        if (hourBase + 3599 < lo) continue;
        ++work;
        // An hour the day's bounds leave whole is counted at once where the rule allows.
        qint64 c = 0;
        int first = -1;
        if (hourBase >= lo && hourBase + 3599 <= hi && wholeHour(day, h, c, first) &&
            !(nth > 0 && count + c >= nth)) {
            if (c > 0 && hourFirst[size_t(h)] < 0) hourFirst[size_t(h)] = first;
            count += c;
            continue;
        }
        if (r.freq == Freq::hourly &&
            floorMod(day * 24 + h - (r.startDay * 24 + r.startSec / 3600), r.interval) != 0)
            continue;
        for (quint64 minutes = visit; minutes; minutes &= minutes - 1) {
            const int m = std::countr_zero(minutes);
            const int base = hourBase + m * 60;
            if (base > hi) break;
            if (base + 59 < lo) continue;
            ++work;
            const quint64 mask = minuteSeconds(day, h, m) & bitsBetween(lo - base, hi - base);
            if (!mask) continue;
            const int bits = std::popcount(mask);
            if (nth > 0 && count + bits >= nth) {
                *nthSec = base + nthBit(mask, nth - count - 1);
                return work;
            }
            if (hourFirst[size_t(h)] < 0) hourFirst[size_t(h)] = base + std::countr_zero(mask);
            count += bits;
        }
    }
    out.count = count;
    if (nth > 0) return work;
    if (count > dayListMax) {
        for (const int first : hourFirst)
            if (first >= 0) out.secs.push_back(first);
        return work;
    }
    out.secs.reserve(size_t(count));
    for (quint32 hours = r.hours; hours; hours &= hours - 1) {
        const int h = std::countr_zero(hours);
        if (hourFirst[size_t(h)] < 0) continue;
        for (quint64 minutes = visit; minutes; minutes &= minutes - 1) {
            const int base = h * 3600 + std::countr_zero(minutes) * 60;
            ++work;
            quint64 mask =
                minuteSeconds(day, h, std::countr_zero(minutes)) & bitsBetween(lo - base, hi - base);
            for (; mask; mask &= mask - 1)
                out.secs.push_back(base + std::countr_zero(mask));
        }
    }
    return work;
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
            if (m_day > m_untilDay) {
                m_done = true;
                return;
            }
            if (!steps.take()) return;
            const qint64 day = m_day++;
            const QDate date = QDate::fromJulianDay(day);
            if (r.months && !(r.months >> date.month() & 1)) {
                // A month the rule leaves out is stepped over whole.
                m_day = std::max(m_day, day - date.day() + date.daysInMonth() + 1);
                continue;
            }
            if (!dayPasses(day)) continue;
            Day out;
            const qint64 work = evaluate(day, loOf(day), hiOf(day), out);
            if (out.count > 0) m_ready.push_back(std::move(out));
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
        if (steps.spent()) return;
        ++m_period;
        if (r.freq == Freq::daily && r.months) {
            // A daily rule steps over a month it leaves out to the first of its days after it.
            const QDate date = QDate::fromJulianDay(first);
            if (!(r.months >> date.month() & 1)) {
                const qint64 nextMonth = first - date.day() + date.daysInMonth() + 1;
                m_period = std::max(m_period, (nextMonth - r.startDay + r.interval - 1) / r.interval);
            }
        }
        if (r.setPos.isEmpty()) {
            qint64 work = 0;
            for (const qint64 day : days) {
                if (day < m_fromDay || day > m_untilDay) continue;
                Day out;
                work += evaluate(day, loOf(day), hiOf(day), out);
                if (out.count > 0) m_ready.push_back(std::move(out));
            }
            if (!steps.take(work)) return;
            continue;
        }
        // BYSETPOS picks from the period's whole set: every time of every day, in order.
        const QList<int> hours = bitList(r.hours);
        const QList<int> minutes = bitList(r.minutes);
        const QList<int> seconds = bitList(r.seconds);
        const qint64 perDay = qint64(hours.size()) * minutes.size() * seconds.size();
        const qint64 n = qint64(days.size()) * perDay;
        std::vector<qint64> picks;
        for (const int p : r.setPos) {
            const std::optional<qint64> i = setPosIndex(p, n);
            if (!i) continue;
            const qint64 day = days[size_t(*i / perDay)];
            const qint64 t = *i % perDay;
            const int sec = hours[t / (minutes.size() * seconds.size())] * 3600 +
                            minutes[t / seconds.size() % minutes.size()] * 60 + seconds[t % seconds.size()];
            if (day < m_fromDay || day > m_untilDay || sec < loOf(day) || sec > hiOf(day)) continue;
            picks.push_back(day * daySecs + sec);
        }
        std::sort(picks.begin(), picks.end());
        picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
        if (!steps.take(qint64(picks.size()))) return;
        for (const qint64 wall : picks) {
            const qint64 day = wall / daySecs;
            if (m_ready.empty() || m_ready.back().day != day) m_ready.push_back(Day{day, 0, {}});
            m_ready.back().secs.push_back(int(wall % daySecs));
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

bool IcsRuleWalk::startsAt(qint64 day, int sec) const
{
    const IcsRule &r = m_rule;
    if (m_none || day < r.startDay || (day == r.startDay && sec < r.startSec)) return false;
    if (r.untilWall && day * daySecs + sec > *r.untilWall) return false;
    if (r.byDays()) {
        if (!inPeriodProgression(day) || !dayPasses(day)) return false;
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
    } else if (!dayPasses(day)) {
        return false;
    }
    return minuteSeconds(day, sec / 3600, sec / 60 % 60) >> (sec % 60) & 1;
}

void IcsRuleWalk::settle(IcsRule &rule, IcsSteps &steps)
{
    if (rule.count <= 0) return;
    // A rule with no BY part finer than a day steps evenly: its last start is a sum away.
    if (rule.plain && !rule.byDays()) {
        const qint64 unit = rule.freq == Freq::secondly ? 1 : rule.freq == Freq::minutely ? 60 : 3600;
        const qint64 start = rule.startDay * daySecs + rule.startSec;
        const qint64 room = (lastDay + 1) * daySecs - start;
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
        rule.weekNos.isEmpty() && rule.weekDays.isEmpty() && rule.setPos.isEmpty()) {
        IcsRuleWalk walk(rule, rule.startDay);
        Day first;
        walk.evaluate(rule.startDay, rule.startSec, 86399, first);
        const qint64 perDay =
            qint64(std::popcount(rule.hours)) * std::popcount(rule.minutes) * std::popcount(rule.seconds);
        qint64 day = rule.startDay;
        qint64 nth = rule.count;
        if (nth > first.count) {
            const qint64 rest = nth - first.count;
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
        walk.evaluate(day, walk.loOf(day), 86399, scratch, nth, &sec);
        const qint64 last = day * daySecs + sec;
        rule.untilWall = std::min(rule.untilWall.value_or(last), last);
        steps.take();
        return;
    }
    qint64 seen = 0;
    qint64 reached = rule.startDay * daySecs + rule.startSec - 1;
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
                    walk.evaluate(d->day, walk.loOf(d->day), walk.hiOf(d->day), scratch, nth, &sec);
                }
                last = d->day * daySecs + sec;
                break;
            }
            seen += d->count;
            reached = d->day * daySecs + 86399;
        }
    }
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
            seen += std::lower_bound(d->secs.cbegin(), d->secs.cend(), sec) - d->secs.cbegin();
        } else {
            Day part;
            walk.evaluate(day, walk.loOf(day), std::min(walk.hiOf(day), sec - 1), part);
            seen += part.count;
        }
        return seen;
    }
    if (steps.spent()) return std::nullopt;
    return seen;
}

} // namespace tessel::calendar
