#pragma once

#include "calendar/store/IcsSeries.h"

#include <QDate>
#include <QTime>

#include <libical/ical.h>
#include <optional>

namespace tessel::calendar {

// The starts one RRULE schedules, in order, on the series' own wall clock, walked from a wall clock
// on. Made and used by one call on one thread; it holds libical's iterator where it needs one.
//
// A rule may repeat every second, and anyone can send a file that holds one, while every start a
// view holds costs it memory and time, and a day has room for a few starts an hour. So no series
// costs more than one that repeats every hour, which is kept whole: a thinned walk (what the
// views read)
// yields no two starts of the rule less than `minSpacingSecs` apart: a rule that only steps (a FREQ
// shorter than a day with no BY part) keeps every m-th start counted from DTSTART, m the fewest of
// its steps that span the spacing, and reaches each by arithmetic, COUNT and UNTIL kept; any other
// rule keeps the first start of each hour of the wall clock. Either way what is kept depends
// on the rule alone, not on where the walk began, so every window shows the same starts. A walk that
// is not thinned yields every start, as libical's iterator does.
class IcsRuleWalk
{
public:
    static constexpr qint64 minSpacingSecs = 3600;

    struct Start
    {
        QDate date;
        QTime time;
        qint64 wall = 0; // `wallSecs` of the two
    };

    // `rule` with its UNTIL already on the start's wall clock; `from` is where the caller's interest
    // begins (invalid: the series' start): the walk begins at or before it with its phase intact.
    IcsRuleWalk(const icalrecurrencetype &rule, const icaltimetype &dtstart, const QDate &fromDate,
                const QTime &fromTime, bool thinned);
    ~IcsRuleWalk();
    IcsRuleWalk(const IcsRuleWalk &) = delete;
    IcsRuleWalk &operator=(const IcsRuleWalk &) = delete;

    // The next start kept; none once the rule ends (or could not be read) or `budget` is spent.
    [[nodiscard]] std::optional<Start> next(IcsSeries::Budget *budget);
    // Whether the rule only steps and is walked by arithmetic.
    [[nodiscard]] bool stepsOnly() const { return m_stepSecs > 0; }

    // A wall clock as a plain number of seconds (no zone): what the walk steps on. A date that is no
    // date (a damaged file's) comes before every other.
    [[nodiscard]] static qint64 wallSecs(const QDate &date, const QTime &time);

private:
    [[nodiscard]] std::optional<Start> nextStep();
    [[nodiscard]] std::optional<Start> nextIterated(IcsSeries::Budget *budget);

    icalrecur_iterator *m_it = nullptr;
    bool m_thinned = false;
    // The arithmetic walk: start k is at m_startWall + k * m_stepSecs while k < m_count and its wall
    // clock is not past m_untilWall; k advances by m_every.
    qint64 m_stepSecs = 0;
    qint64 m_startWall = 0;
    qint64 m_k = 0;
    qint64 m_every = 1;
    qint64 m_count = 0; // 0: no COUNT
    std::optional<qint64> m_untilWall;
    // The iterated walk's last hour kept.
    std::optional<qint64> m_lastSlot;
};

} // namespace tessel::calendar
