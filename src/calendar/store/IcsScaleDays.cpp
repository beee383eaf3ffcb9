/*
 * Answers whether a daily libical rule lands on a given day by keeping one pending hit, `m_next`,
 * and moving it forward until it reaches or passes that day. `holds` drives the walk and has
 * `nextStretch` open an iterator whenever none is open. When no further stretch can be opened,
 * `m_next` is parked one day past the range, so later days in it need no more libical calls.
 */
#include "calendar/store/IcsScaleDays.h"

#include "calendar/store/IcsSteps.h"

#include <QDate>

#include <algorithm>

namespace tessel::calendar {

namespace {

icaltimetype dateOf(qint64 julianDay)
{
    const QDate d = QDate::fromJulianDay(julianDay);
    icaltimetype t = icaltime_null_time();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    t.is_date = 1;
    return t;
}

} // namespace

IcsScaleDays::IcsScaleDays(const QByteArray &rule, qint64 seriesStartDay, qint64 fromDay, qint64 toDay)
    : m_rule(rule), m_seriesStart(dateOf(seriesStartDay)), m_seriesStartDay(seriesStartDay), m_toDay(toDay),
      m_stretchFrom(std::max(fromDay, seriesStartDay))
{
    // Text libical cannot parse comes back with no frequency, so this comparison rejects it too.
    m_valid = icalrecurrencetype_from_string(rule.constData()).freq == ICAL_DAILY_RECURRENCE &&
              QDate::fromJulianDay(seriesStartDay).isValid();
}

IcsScaleDays::~IcsScaleDays()
{
    if (m_it) icalrecur_iterator_free(m_it);
}

bool IcsScaleDays::nextStretch(IcsSteps &steps)
{
    if (m_it) {
        icalrecur_iterator_free(m_it);
        m_it = nullptr;
    }
    if (!m_valid || m_stretchFrom > m_toDay) return false;
    // Both ends count: from day 1000 with a far `m_toDay`, the stretch ends on 1365 and costs 366
    // * 256 = 93696 steps.
    const qint64 last = std::min(m_toDay, m_stretchFrom + stretchDays - 1);
    // The stretch is paid for before libical goes through it.
    if (!steps.take((last - m_stretchFrom + 1) * dayWeight)) return false;
    // Read again for each stretch: libical keeps the scale's name in a buffer it reuses.
    icalrecurrencetype r = icalrecurrencetype_from_string(m_rule.constData());
    r.until = dateOf(last);
    m_it = icalrecur_iterator_new(r, m_seriesStart);
    // A new iterator already stands at the series' start, so only a later stretch has to be moved
    // forward.
    if (m_it && m_stretchFrom > m_seriesStartDay &&
        !icalrecur_iterator_set_start(m_it, dateOf(m_stretchFrom))) {
        icalrecur_iterator_free(m_it);
        m_it = nullptr;
    }
    m_stretchFrom = last + 1;
    if (!m_it) m_valid = false;
    return m_it != nullptr;
}

bool IcsScaleDays::holds(qint64 day, IcsSteps &steps)
{
    // With hits on days 10 and 15, asking for 12 moves `m_next` to 15 and answers false; 13 and 14
    // then answer from `m_next` alone, and 15 answers true.
    while (m_next < day) {
        if (steps.spent()) return false;
        if (!m_it && !nextStretch(steps)) {
            m_next = m_toDay + 1;
            break;
        }
        const icaltimetype t = icalrecur_iterator_next(m_it);
        if (icaltime_is_null_time(t)) {
            // This stretch is done: the next one, if any.
            icalrecur_iterator_free(m_it);
            m_it = nullptr;
            if (m_stretchFrom > m_toDay) {
                m_next = m_toDay + 1;
                break;
            }
            continue;
        }
        const QDate d(t.year, t.month, t.day);
        if (!d.isValid()) continue;
        m_next = d.toJulianDay();
    }
    return m_next == day;
}

} // namespace tessel::calendar
