#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <libical/ical.h>

namespace tessel::calendar {

class IcsSteps;

// The days a rule on a calendar scale other than the Gregorian one picks by its month, month day, year
// day and week number, which only that scale can tell: libical's iterator walks a daily rule over the
// scale (`IcsRule::scaleDays`) and says which Gregorian days pass. The rest of the rule (its period,
// weekdays and times) is walked as any other (`IcsRuleWalk`).
//
// libical looks at each day on its own, through the scale's arithmetic, and cannot be stopped inside a
// call: it is asked a stretch of days at a time, so no call goes on past the stretch, and each day of
// a stretch it went through takes `dayWeight` steps, what a day of the other scale costs beside a day of
// the Gregorian walk.
//
// Asked for days in order, by one walk on one thread.
class IcsScaleDays
{
public:
    static constexpr qint64 dayWeight = 256;
    static constexpr qint64 stretchDays = 366;

    // Days from `fromDay` to `toDay` of the series that starts on `seriesStartDay`.
    IcsScaleDays(const QByteArray &rule, qint64 seriesStartDay, qint64 fromDay, qint64 toDay);
    ~IcsScaleDays();
    IcsScaleDays(const IcsScaleDays &) = delete;
    IcsScaleDays &operator=(const IcsScaleDays &) = delete;

    // Whether the scale picks `day`, no earlier than any day asked before. False once `steps` are
    // spent.
    bool holds(qint64 day, IcsSteps &steps);

private:
    // Starts libical's walk over the next stretch, from `m_stretchFrom`; false when there is none.
    bool nextStretch(IcsSteps &steps);

    QByteArray m_rule;
    icaltimetype m_seriesStart;
    qint64 m_seriesStartDay = 0;
    icalrecur_iterator *m_it = nullptr;
    qint64 m_toDay = 0;
    qint64 m_stretchFrom = 0; // the first day of the stretch after the one walked now
    qint64 m_next = -1;       // the next day the scale picks, once known; -1 before
    bool m_valid = true;
};

} // namespace tessel::calendar
