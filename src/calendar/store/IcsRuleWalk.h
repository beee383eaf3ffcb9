#pragma once

#include "calendar/store/IcsRule.h"

#include <QDate>
#include <QTime>

#include <optional>
#include <vector>

namespace tessel::calendar {

class IcsSteps;

// The starts one RRULE schedules, a day at a time, on the series' own wall clock. Each day's starts
// are worked out from the rule alone (its period, its BY parts and where it starts and ends), by
// arithmetic over the day's hours and minutes: a rule that repeats every second costs no more than one
// that repeats every hour, a rule that can never match costs a step a day, and what a day holds never
// depends on where a walk began. Walks a rule whose FREQ is a day or longer period by period, jumping
// straight to the period that holds the first day asked for.
//
// Made and used by one call on one thread; the rule outlives it.
class IcsRuleWalk
{
public:
    // A day with at most this many starts lists each; a busier day lists the first start of each hour
    // that has one.
    static constexpr qint64 dayListMax = 192;
    // The last day any walk reaches: 31 December 9999.
    static constexpr qint64 lastDay = 5373484;

    struct Day
    {
        qint64 day = 0;   // Julian day
        qint64 count = 0; // the rule's starts that day
        // Seconds of the day, in order: each start when `count` is at most `dayListMax`, else the
        // first start of each hour that has one.
        std::vector<int> secs;
        [[nodiscard]] bool listed() const { return count == qint64(secs.size()); }
    };

    // Walks the days from `fromDay` to `toDay` (none before the rule's start).
    IcsRuleWalk(const IcsRule &rule, qint64 fromDay, qint64 toDay = lastDay);

    // The next day with a start; none once the rule ends or `steps` is spent.
    [[nodiscard]] std::optional<Day> next(IcsSteps &steps);
    // Whether the rule has a start at second `sec` of `day`.
    [[nodiscard]] bool startsAt(qint64 day, int sec) const;

    // Where a rule with a COUNT ends: sets `rule.untilWall` to its last start's wall clock. Walks from
    // the rule's start; out of steps, the rule ends where the walk stopped and `rule.cut` is set.
    static void settle(IcsRule &rule, IcsSteps &steps);
    // How many starts the rule has before second `sec` of `day`, from its start on (what its COUNT
    // counts). None when the steps ran out first.
    [[nodiscard]] static std::optional<qint64> countBefore(const IcsRule &rule, qint64 day, int sec,
                                                           IcsSteps &steps);

    // A wall clock as a plain number of seconds from the Julian epoch (no zone): what the walk steps
    // on. A date that is no date (a damaged file's) comes before every other.
    [[nodiscard]] static qint64 wallSecs(const QDate &date, const QTime &time);

private:
    // The starts of `day` in [lo, hi] (seconds of the day), `day` being one the rule's period and day
    // parts allow. With `nth` > 0, sets `nthSec` to the nth of them instead of listing.
    // Answers the work it took, in steps: a step for each hour counted at once, or each minute gone
    // through.
    qint64 evaluate(qint64 day, int lo, int hi, Day &out, qint64 nth = 0, int *nthSec = nullptr) const;
    // The starts of a whole hour `h` of `day` and its first second of the day, where the rule lets
    // them be counted at once (each minute of the hour alike); false where minutes differ.
    [[nodiscard]] bool wholeHour(qint64 day, int h, qint64 &count, int &first) const;
    // The seconds of minute `m` of hour `h` of `day` that are starts, as a bit set.
    [[nodiscard]] quint64 minuteSeconds(qint64 day, int h, int m) const;
    // Whether a day passes the rule's day parts (an nth weekday within its month or year).
    [[nodiscard]] bool dayPasses(qint64 day) const;
    [[nodiscard]] bool inPeriodProgression(qint64 day) const;
    // The days of period `k` that pass, in order (a rule whose FREQ is a day or longer).
    void periodDays(qint64 k, std::vector<qint64> &days, IcsSteps &steps) const;
    [[nodiscard]] qint64 periodFirstDay(qint64 k) const;
    [[nodiscard]] qint64 periodOf(qint64 day) const;
    // Fills `m_ready` with the next period's days (or the next day of a finer rule).
    void advance(IcsSteps &steps);
    [[nodiscard]] int loOf(qint64 day) const;
    [[nodiscard]] int hiOf(qint64 day) const;

    const IcsRule &m_rule;
    qint64 m_fromDay = 0;
    qint64 m_untilDay = lastDay;
    int m_untilSec = 86399;
    bool m_none = false; // the rule has no start at all
    // Finer rules walk days; the others periods.
    qint64 m_day = 0;
    qint64 m_period = 0;
    bool m_done = false;
    std::vector<Day> m_ready;
    size_t m_readyAt = 0;
    // The seconds of each residue of a second's place in an INTERVAL of under a minute.
    std::vector<quint64> m_residueSeconds;
    // A within-minute or within-hour set cut down by BYSETPOS: the seconds of each minute.
    quint64 m_minuteSeconds = 0;
    std::vector<quint64> m_hourPattern;
    qint64 m_patternCount = 0;
    int m_patternFirst = -1;
    // The minutes of each residue of a minute's place in an INTERVAL of under an hour.
    std::vector<quint64> m_residueMinutes;
    qint64 m_weekStart0 = 0; // the first day of the week that holds the rule's start
    qint64 m_monthIndex0 = 0;
    int m_startYear = 0;
};

} // namespace tessel::calendar
