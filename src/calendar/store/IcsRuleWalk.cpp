#include "calendar/store/IcsRuleWalk.h"

#include <algorithm>
#include <limits>

namespace tessel::calendar {

namespace {

constexpr qint64 daySecs = 86400;

bool hasNoParts(const short *parts)
{
    return parts[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

// The seconds of one step of a rule shorter than a day with no BY part (and no other calendar scale);
// 0 for any other rule, which libical walks.
qint64 stepOf(const icalrecurrencetype &rule, const icaltimetype &dtstart)
{
    qint64 unit = 0;
    switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE:
        unit = 1;
        break;
    case ICAL_MINUTELY_RECURRENCE:
        unit = 60;
        break;
    case ICAL_HOURLY_RECURRENCE:
        unit = 3600;
        break;
    default:
        return 0;
    }
    if (dtstart.is_date || icaltime_is_null_time(dtstart)) return 0;
    if (!icaltime_is_null_time(rule.until) && rule.until.is_date) return 0;
    if (rule.rscale && *rule.rscale) return 0;
    for (const short *parts : {rule.by_second, rule.by_minute, rule.by_hour, rule.by_day, rule.by_month_day,
                               rule.by_year_day, rule.by_week_no, rule.by_month, rule.by_set_pos})
        if (!hasNoParts(parts)) return 0;
    return unit * std::max(1, int(rule.interval));
}

qint64 wallOf(const icaltimetype &t)
{
    return IcsRuleWalk::wallSecs(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

// Where libical's iterator of `rule` may begin so that it yields every start from the wall clock
// `fromWall` on, phase intact. Daily and longer rules without COUNT let libical jump there;
// shorter ones (whose jump loses the phase) start at a whole number of intervals from the series'
// start. `rule.count` rules count from the series' start: no jump.
icalrecur_iterator *iteratorFrom(const icalrecurrencetype &rule, const icaltimetype &dtstart,
                                 const QDate &fromDate, const QTime &fromTime)
{
    const qint64 startWall = wallOf(dtstart);
    const qint64 fromWall = fromDate.isValid() ? IcsRuleWalk::wallSecs(fromDate, fromTime) : startWall;
    if (rule.count > 0 || fromWall <= startWall || startWall == std::numeric_limits<qint64>::min())
        return icalrecur_iterator_new(rule, dtstart);
    qint64 unit = 0;
    switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE:
        unit = 1;
        break;
    case ICAL_MINUTELY_RECURRENCE:
        unit = 60;
        break;
    case ICAL_HOURLY_RECURRENCE:
        unit = 3600;
        break;
    default:
        break;
    }
    if (unit == 0) {
        icalrecur_iterator *it = icalrecur_iterator_new(rule, dtstart);
        if (!it) return nullptr;
        icaltimetype at = dtstart;
        at.year = fromDate.year();
        at.month = fromDate.month();
        at.day = fromDate.day();
        at.hour = at.minute = at.second = 0;
        if (icalrecur_iterator_set_start(it, at)) return it;
        icalrecur_iterator_free(it);
        return icalrecur_iterator_new(rule, dtstart);
    }
    const qint64 step = unit * std::max<qint64>(1, rule.interval);
    const qint64 aligned = startWall + (fromWall - startWall) / step * step;
    const QDate d = QDate::fromJulianDay(aligned / daySecs);
    const qint64 secs = aligned % daySecs;
    icaltimetype at = dtstart;
    at.year = d.year();
    at.month = d.month();
    at.day = d.day();
    at.hour = int(secs / 3600);
    at.minute = int(secs / 60 % 60);
    at.second = int(secs % 60);
    return icalrecur_iterator_new(rule, at);
}

} // namespace

qint64 IcsRuleWalk::wallSecs(const QDate &date, const QTime &time)
{
    if (!date.isValid()) return std::numeric_limits<qint64>::min();
    return date.toJulianDay() * daySecs + time.msecsSinceStartOfDay() / 1000;
}

IcsRuleWalk::IcsRuleWalk(const icalrecurrencetype &rule, const icaltimetype &dtstart, const QDate &fromDate,
                         const QTime &fromTime, bool thinned)
    : m_thinned(thinned)
{
    m_stepSecs = stepOf(rule, dtstart);
    if (m_stepSecs == 0) {
        m_it = iteratorFrom(rule, dtstart, fromDate, fromTime);
        return;
    }
    m_startWall = wallOf(dtstart);
    if (m_startWall == std::numeric_limits<qint64>::min()) {
        m_stepSecs = 0;
        return;
    }
    m_every = thinned ? (minSpacingSecs + m_stepSecs - 1) / m_stepSecs : 1;
    m_count = std::max(0, rule.count);
    if (!icaltime_is_null_time(rule.until)) m_untilWall = wallOf(rule.until);
    if (fromDate.isValid()) {
        const qint64 fromWall = wallSecs(fromDate, fromTime);
        if (fromWall > m_startWall) m_k = (fromWall - m_startWall) / m_stepSecs / m_every * m_every;
    }
}

IcsRuleWalk::~IcsRuleWalk()
{
    if (m_it) icalrecur_iterator_free(m_it);
}

std::optional<IcsRuleWalk::Start> IcsRuleWalk::next(IcsSeries::Budget *budget)
{
    if (budget && budget->spent()) return std::nullopt;
    return m_stepSecs > 0 ? nextStep() : nextIterated(budget);
}

std::optional<IcsRuleWalk::Start> IcsRuleWalk::nextStep()
{
    if (m_count > 0 && m_k >= m_count) return std::nullopt;
    // Far past any calendar's last day the walk ends rather than overflow.
    constexpr qint64 lastWall = 5373484LL * daySecs; // the Julian day of 31 December 9999
    if (m_k > (lastWall - m_startWall) / m_stepSecs) return std::nullopt;
    const qint64 wall = m_startWall + m_k * m_stepSecs;
    if (m_untilWall && wall > *m_untilWall) return std::nullopt;
    m_k += m_every;
    return Start{QDate::fromJulianDay(wall / daySecs),
                 QTime::fromMSecsSinceStartOfDay(int(wall % daySecs) * 1000), wall};
}

std::optional<IcsRuleWalk::Start> IcsRuleWalk::nextIterated(IcsSeries::Budget *budget)
{
    if (!m_it) return std::nullopt;
    for (icaltimetype t = icalrecur_iterator_next(m_it); !icaltime_is_null_time(t);
         t = icalrecur_iterator_next(m_it)) {
        // A dense rule skips many starts for each one kept: each skip costs the budget a step.
        if (budget && budget->spent()) return std::nullopt;
        Start s{QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), 0};
        s.wall = wallSecs(s.date, s.time);
        if (m_thinned && s.wall != std::numeric_limits<qint64>::min()) {
            const qint64 slot = s.wall / minSpacingSecs;
            if (m_lastSlot == slot) continue;
            m_lastSlot = slot;
        }
        return s;
    }
    return std::nullopt;
}

} // namespace tessel::calendar
