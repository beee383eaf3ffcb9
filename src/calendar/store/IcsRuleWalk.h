#pragma once

#include "calendar/store/IcsRule.h"
#include "calendar/store/IcsRuleDay.h"

#include <QDate>
#include <QTime>

#include <memory>
#include <optional>
#include <vector>

namespace tessel::calendar {

class IcsScaleDays;
class IcsSteps;

// The starts one RRULE schedules, a day at a time, on the series' own wall clock. Each day's starts
// are worked out from the rule alone (its period, its BY parts and where it starts and ends), by
// arithmetic over the day's hours and minutes (`IcsRuleDay`): a rule that repeats every second costs no more
// than one that repeats every hour, a rule that can never match costs a step a day, and what a day holds
// never depends on where a walk began. Walks a rule whose FREQ is a day or longer period by period, jumping
// straight to the period that holds the first day asked for.
//
// Made and used by one call on one thread; the rule outlives it.
class IcsRuleWalk
{
public:
    static constexpr qint64 dayListMax = IcsRuleDay::listMax;
    // The last day any walk reaches: 31 December 9999.
    static constexpr qint64 lastDay = 5373484;

    using Day = IcsRuleDay::Starts;

    // Walks the days from `fromDay` to `toDay` (none before the rule's start).
    IcsRuleWalk(const IcsRule &rule, qint64 fromDay, qint64 toDay = lastDay);
    ~IcsRuleWalk();
    IcsRuleWalk(const IcsRuleWalk &) = delete;
    IcsRuleWalk &operator=(const IcsRuleWalk &) = delete;

    // The next day with a start; none once the rule ends or `steps` is spent.
    [[nodiscard]] std::optional<Day> next(IcsSteps &steps);
    // Whether the rule has a start at second `sec` of `day`.
    [[nodiscard]] bool startsAt(qint64 day, int sec) const;

    // Where a rule with a COUNT ends: sets `rule.untilWall` to its last start's wall clock. Walks from
    // the rule's start (a rule that steps evenly needs no walk); out of steps, the rule ends where the
    // walk stopped and `rule.cut` is set.
    static void settle(IcsRule &rule, IcsSteps &steps);
    // How many starts the rule has before second `sec` of `day`, from its start on (what its COUNT
    // counts). None when the steps ran out first.
    [[nodiscard]] static std::optional<qint64> countBefore(const IcsRule &rule, qint64 day, int sec,
                                                           IcsSteps &steps);

    // A wall clock as a plain number of seconds from the Julian epoch (no zone): what the walk steps
    // on. A date that is no date (a damaged file's) comes before every other.
    [[nodiscard]] static qint64 wallSecs(const QDate &date, const QTime &time);

private:
    [[nodiscard]] bool inPeriodProgression(qint64 day) const;
    // The days of period `k` that pass, in order (a rule whose FREQ is a day or longer).
    void periodDays(qint64 k, std::vector<qint64> &days, IcsSteps &steps);
    // Whether a day passes the rule's day parts, those of its calendar scale too; days asked in order.
    [[nodiscard]] bool passes(qint64 day, IcsSteps &steps);
    [[nodiscard]] qint64 periodFirstDay(qint64 k) const;
    [[nodiscard]] qint64 periodOf(qint64 day) const;
    // Fills `m_ready` with the next period's days (or the next day of a finer rule).
    void advance(IcsSteps &steps);
    [[nodiscard]] int loOf(qint64 day) const;
    [[nodiscard]] int hiOf(qint64 day) const;

    const IcsRule &m_rule;
    IcsRuleDay m_days;
    // The days another calendar scale picks, for a rule that names its months or days.
    std::unique_ptr<IcsScaleDays> m_scale;
    qint64 m_fromDay = 0;
    qint64 m_untilDay = lastDay;
    int m_untilSec = 86399;
    bool m_none = false; // the rule has no start at all
    // Finer rules walk days; the others periods.
    qint64 m_nextDay = 0;
    qint64 m_period = 0;
    bool m_done = false;
    std::vector<Day> m_ready;
    size_t m_readyAt = 0;
    qint64 m_weekStart0 = 0; // the first day of the week that holds the rule's start
    qint64 m_monthIndex0 = 0;
    int m_startYear = 0;
};

} // namespace tessel::calendar
