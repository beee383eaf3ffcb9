/*
 * Turns a rule's time parts into bit sets of minutes and seconds and combines them by masks to
 * find a day's starts. The constructor prepares tables for the interval and BYSETPOS, which the
 * const methods then only read. `passes` judges a day by its calendar parts; `evaluate` and
 * `hasStart` do not repeat that test, so a caller asks `passes` first. `evaluate` takes an hour
 * from `wholeHour` where it can, else its minutes from `minuteSeconds`.
 */
#include "calendar/store/IcsRuleDay.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <bit>

namespace tessel::calendar {

namespace {

using Freq = IcsRule::Freq;

// The bits lo…hi of a set of 60.
quint64 bitsBetween(int lo, int hi)
{
    // Clamping lets callers pass bounds relative to a minute that reach outside it: -30 to 10
    // gives bits 0 to 10, and a range wholly outside gives none. The width is at most 60, so the
    // shift stays within 64 bits.
    lo = std::max(lo, 0);
    hi = std::min(hi, 59);
    if (lo > hi) return 0;
    return ((quint64(1) << (hi - lo + 1)) - 1) << lo;
}

// The place of the nth (from 0) set bit.
int nthBit(quint64 mask, qint64 n)
{
    // Each round clears the lowest set bit: bits 1, 2 and 4 with n = 1 leave bit 2 lowest. The
    // mask must hold more than n bits, or the answer is 64.
    for (; n > 0; --n)
        mask &= mask - 1;
    return std::countr_zero(mask);
}

// The first day of week 1 of `year`: the week (from `weekStart`) that holds at least four of its days.
qint64 weekOneStart(int year, int weekStart)
{
    const qint64 jan1 = QDate(year, 1, 1).toJulianDay();
    const int back = (IcsRuleDay::weekdayOf(jan1) - weekStart + 7) % 7;
    // With weeks from Monday, 1 January 2021 is a Friday: `back` is 4, so 3 days of that week fall
    // in 2021 and week 1 starts on 4 January.
    return 7 - back >= 4 ? jan1 - back : jan1 - back + 7;
}

// Days around New Year can belong to a neighbouring year's weeks, so `year` first moves to the one
// that holds the day. 1 January 2021 counts in 2020 as week 53, which both 53 and -1 match.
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

// Negative values count back from the end: -1 in a month of 30 days is day 30, while -31 gives 0,
// which no day matches.
bool signedDayMatches(const QList<int> &values, int day, int daysIn)
{
    for (const int v : values)
        if ((v > 0 && v == day) || (v < 0 && daysIn + v + 1 == day)) return true;
    return false;
}

} // namespace

// C++ division rounds toward zero, so an inexact quotient of operands with unlike signs is lowered
// by one: -1 by 7 gives -1, which puts a day before the reference day in the period before it.
qint64 IcsRuleDay::floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Expects a positive `b`; the result is then 0 to b - 1 even for a negative `a`, as -1 by 7 gives
// 6.
qint64 IcsRuleDay::floorMod(qint64 a, qint64 b)
{
    const qint64 r = a % b;
    return r < 0 ? r + b : r;
}

int IcsRuleDay::weekdayOf(qint64 day)
{
    return int(floorMod(day, 7)) + 1;
}

QList<int> IcsRuleDay::bits(quint64 mask)
{
    QList<int> out;
    for (; mask; mask &= mask - 1)
        out.append(std::countr_zero(mask));
    return out;
}

// In a set of 10, position 1 gives 0 and -1 gives 9. Position 0 becomes `n` and is rejected, as is
// each position in an empty set.
std::optional<qint64> IcsRuleDay::setPosIndex(int p, qint64 n)
{
    const qint64 i = p > 0 ? p - 1 : n + p;
    if (i < 0 || i >= n) return std::nullopt;
    return i;
}

IcsRuleDay::IcsRuleDay(const IcsRule &rule) : m_rule(rule)
{
    const QList<int> seconds = bits(rule.seconds);
    switch (rule.freq) {
    case Freq::secondly:
        if (!rule.setPos.isEmpty() && !rule.setPos.contains(1) && !rule.setPos.contains(-1)) m_never = true;
        if (rule.interval > 1 && rule.interval < 60) {
            // Entry k holds the seconds that leave k when divided by the interval: for 15, entry 5
            // holds 5, 20, 35 and 50.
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
            const QList<int> minutes = bits(rule.minutes);
            m_hourPattern.assign(60, 0);
            for (const int p : rule.setPos) {
                // The hour's set runs minute by minute, so an index splits into a minute and a
                // second: with minutes 0 and 30 and seconds 0 and 15, position 3 is index 2, which
                // is minute 30, second 0.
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
}

bool IcsRuleDay::passes(qint64 day) const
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
            // A plain weekday admits each such day, so it overrides numbered entries for the same
            // weekday.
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
        // Day 25 of 31 is the 4th of its weekday, (25 - 1) / 7 + 1, and also the last, -((31 - 25)
        // / 7 + 1) = -1.
        if (w.nth == (at - 1) / 7 + 1 || w.nth == -((length - at) / 7 + 1)) return true;
    }
    return false;
}

quint64 IcsRuleDay::minuteSeconds(qint64 day, int h, int m) const
{
    const IcsRule &r = m_rule;
    if (!(r.hours >> h & 1)) return 0;
    const qint64 iv = r.interval;
    switch (r.freq) {
    case Freq::secondly: {
        if (!(r.minutes >> m & 1)) return 0;
        if (iv == 1) return r.seconds;
        const qint64 minuteWall = day * daySecs + h * 3600 + m * 60;
        // The distance from the minute's start to the next step of the interval. With an interval
        // of 7 from 00:00:00, minute 00:01 gives 3, as 63 is the first multiple of 7 from 60 on.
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

// The rule's hours are not tested here, since `evaluate` passes only hours the rule holds. On
// false, `count` and `first` are left as they were.
bool IcsRuleDay::wholeHour(qint64 day, int h, qint64 &count, int &first) const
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
        // Below 60 the interval need not divide the hour, because the table is entered afresh with
        // each hour's own residue.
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

// Counts first and lists in a second pass, since what is listed depends on the total. Finding the
// nth start returns early with `out.count` still 0. With fewer than `nth` starts `nthSec` is not
// written, so the caller must know that the nth exists.
qint64 IcsRuleDay::evaluate(qint64 day, int lo, int hi, Starts &out, qint64 nth, int *nthSec) const
{
    out.day = day;
    out.count = 0;
    out.secs.clear();
    if (m_never || lo > hi) return 1;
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
        // An hour that would reach `nth` is gone through by minutes: with `nth` 130, 120 counted
        // and 60 in the hour, the start sought lies inside it.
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
            // With `nth` 12 and 10 counted, the start sought is this minute's second set bit,
            // index 1.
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
    if (count > listMax) {
        for (const int first : hourFirst)
            if (first >= 0) out.secs.push_back(first);
        return work;
    }
    out.secs.reserve(size_t(count));
    for (quint32 hours = r.hours; hours; hours &= hours - 1) {
        const int h = std::countr_zero(hours);
        // A value still at -1 marks an hour without starts, which the listing can skip.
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

bool IcsRuleDay::hasStart(qint64 day, int sec) const
{
    return !m_never && minuteSeconds(day, sec / 3600, sec / 60 % 60) >> (sec % 60) & 1;
}

} // namespace tessel::calendar
