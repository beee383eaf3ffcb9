/*
 * Holds the shown month as an optional override on top of the focused date, and converts between
 * months and page numbers counted from a fixed base month. `step`, `follow` and `settle` go
 * through `setMonth`, while `setFocus` drops the override itself; both signal only if `shown()`
 * differs afterwards. `setCalendar` always signals, since the same date may then give another
 * grid.
 */
#include "calendar/shell/MonthPager.h"

#include "kits/diagnostics/Usage.h"
#include "platform/Clock.h"

#include <algorithm>

namespace tessel::calendar {

MonthPager::MonthPager(const QDateTime &focus, const HomeCalendar &cal, QObject *parent)
    : QObject(parent), m_focus(focus), m_cal(cal)
{
    // Page 0 is the month current at creation, in the person's own calendar.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDate today = Clock::now().toTimeZone(zone).date();
    const QDateTime base = QDate(today.year(), today.month(), 1).startOfDay(zone);
    m_base = base.isValid() ? base : Clock::now();
}

QDateTime MonthPager::monthStart(const QDateTime &date) const
{
    const QDate day = date.toTimeZone(m_cal.zone).date();
    // `startOfDay` gives the first moment that exists on that day, which matters in zones where a
    // clock change skips midnight. If there is none, the date itself is returned.
    const QDateTime start = QDate(day.year(), day.month(), 1).startOfDay(m_cal.zone);
    return start.isValid() ? start : date;
}

QList<MonthPager::Week> MonthPager::weeks(const QDateTime &date) const
{
    if (!date.isValid()) return {};
    // With weeks starting on Monday, May 2024 begins on a Wednesday, so its grid runs from 29
    // April to 9 June.
    const std::optional<QDateTime> gridStart = m_cal.startOfWeek(monthStart(date));
    if (!gridStart) return {};
    QList<Week> rows;
    for (int w = 0; w < 6; ++w) {
        Week row;
        for (int k = 0; k < 7; ++k) {
            // A day that cannot be computed is left out, so callers must not count on seven
            // entries in a row.
            if (const std::optional<QDateTime> day = m_cal.addDays(*gridStart, 7 * w + k))
                row.append(m_cal.startOfDay(*day));
        }
        rows.append(row);
    }
    return rows;
}

int MonthPager::pageIndex(const QDateTime &date) const
{
    const QDate from = monthStart(m_base).toTimeZone(m_cal.zone).date();
    const QDate to = monthStart(date).toTimeZone(m_cal.zone).date();
    if (!from.isValid() || !to.isValid()) return 0;
    // From December 2024 to February 2025 this is 1 * 12 + (2 - 12) = 2. The 64-bit type keeps
    // far-off years from overflowing before the clamp.
    const qint64 months = qint64(to.year() - from.year()) * 12 + (to.month() - from.month());
    return int(std::clamp<qint64>(months, -pageLimit, pageLimit));
}

QDateTime MonthPager::monthAt(int page) const
{
    return m_cal.addMonths(monthStart(m_base), page).value_or(m_base);
}

void MonthPager::setMonth(const std::optional<QDateTime> &month)
{
    const QDateTime before = shown();
    m_month = month;
    if (shown() != before) emit shownChanged();
}

void MonthPager::setFocus(const QDateTime &focus)
{
    const QDateTime before = shown();
    m_focus = focus;
    m_month.reset();
    if (shown() != before) emit shownChanged();
}

void MonthPager::setCalendar(const HomeCalendar &cal)
{
    m_cal = cal;
    emit shownChanged();
}

void MonthPager::settle(const QDateTime &date)
{
    const QDate day = date.toTimeZone(m_cal.zone).date();
    const QDate focused = m_focus.toTimeZone(m_cal.zone).date();
    // Clearing the override makes `shown()` return the focused date itself rather than a date that
    // merely shares its month.
    if (day.year() == focused.year() && day.month() == focused.month())
        setMonth(std::nullopt);
    else
        setMonth(date);
}

void MonthPager::step(int delta)
{
    setMonth(m_cal.addMonths(shown(), delta));
}

void MonthPager::follow()
{
    setMonth(std::nullopt);
}

void MonthPager::pageReached(int page)
{
    // Coming to rest on the page already shown neither counts as a use nor replaces the shown date
    // with the first of its month.
    if (page == shownPage()) return;
    Usage::record(Usage::Feature::gridMonth);
    settle(monthAt(page));
}

void MonthPager::setPaging(bool paging)
{
    m_paging = paging;
}

} // namespace tessel::calendar
