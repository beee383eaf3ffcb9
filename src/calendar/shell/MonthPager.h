#pragma once

#include "calendar/rules/HomeCalendar.h"

#include <QDateTime>
#include <QList>
#include <QObject>

#include <optional>

namespace tessel::calendar {

// The sidebar's mini-month state and its calendar arithmetic. The mini month follows the focused
// date (`month` none) until the person steps or pages elsewhere; stepping or paging back into the
// focused month follows the focus again. Pages are months counted from `pagerBase` (the month
// current when the sidebar was made, fixed for its life), ids -240 through 240. A page the person
// reaches by scrolling or by the accessibility actions counts one "grid.month"; pages reached through
// the header or a change of focus count nothing. Owned by the sidebar; main thread.
class MonthPager : public QObject
{
    Q_OBJECT
public:
    static constexpr int pageLimit = 240;
    using Week = QList<QDateTime>;

    MonthPager(const QDateTime &focus, const HomeCalendar &cal, QObject *parent = nullptr);

    [[nodiscard]] QDateTime focus() const { return m_focus; }
    [[nodiscard]] const HomeCalendar &cal() const { return m_cal; }
    [[nodiscard]] std::optional<QDateTime> month() const { return m_month; }
    [[nodiscard]] QDateTime pagerBase() const { return m_base; }
    [[nodiscard]] bool paging() const { return m_paging; }
    // `month` when set, else `focus`.
    [[nodiscard]] QDateTime shown() const { return m_month.value_or(m_focus); }
    [[nodiscard]] int shownPage() const { return pageIndex(shown()); }

    // The six-week grid (42 days from the calendar's first weekday on or before the 1st) of a date's month.
    [[nodiscard]] QList<Week> weeks(const QDateTime &date) const;
    [[nodiscard]] QDateTime monthStart(const QDateTime &date) const;
    // Whole months from the base month to the date's, clamped to ±240; 0 when it cannot be computed.
    [[nodiscard]] int pageIndex(const QDateTime &date) const;
    [[nodiscard]] QDateTime monthAt(int page) const;

    // The host focused another date: the mini month follows it again.
    void setFocus(const QDateTime &focus);
    void setCalendar(const HomeCalendar &cal);
    // After a page change: none for the focused month, else that month.
    void settle(const QDateTime &date);
    // A chevron of the header: `shown` moved by `delta` months (31 January → end of February).
    void step(int delta);
    // The header's title: back to the focused month.
    void follow();
    // The strip came to rest on `page` by the person's scroll or an accessibility action.
    void pageReached(int page);
    void setPaging(bool paging);

signals:
    // `shown` may have moved to another month.
    void shownChanged();

private:
    void setMonth(const std::optional<QDateTime> &month);
    QDateTime m_focus;
    HomeCalendar m_cal;
    QDateTime m_base;
    std::optional<QDateTime> m_month;
    bool m_paging = false;
};

} // namespace tessel::calendar
