/*
 * Builds one cell per day of a month's grid, places the cells in proportion to the page's size and
 * paints the band behind them. The grid is fixed at construction, while `refresh` reads the focus,
 * today and the dots again. The pager is held by reference, so it must outlive the page.
 */
#include "calendar/shell/MonthPage.h"

#include "calendar/look/Theme.h"
#include "calendar/shell/ChromePaint.h"
#include "calendar/shell/MiniDayCell.h"
#include "platform/Clock.h"

#include <QPainter>

namespace tessel::calendar {

MonthPage::MonthPage(const MonthPager &pager, const QDateTime &month, Dots dots, std::function<bool()> flat,
                     std::function<void(const QDateTime &)> onPick, QWidget *parent)
    : QWidget(parent), m_pager(pager), m_month(month), m_weeks(pager.weeks(month)), m_dots(std::move(dots)),
      m_flat(std::move(flat))
{
    for (const MonthPager::Week &week : std::as_const(m_weeks)) {
        for (const QDateTime &day : week) {
            auto *cell = new MiniDayCell(day, this);
            connect(cell, &QAbstractButton::clicked, this, [onPick, day] {
                if (onPick) onPick(day);
            });
            m_cells.append(cell);
        }
    }
    refresh();
}

// Looks for the row whose first day lies from the start of the focus's week up to, but not
// including, the start of the next. Gives -1 when the focus lies outside the grid or the week
// cannot be computed.
int MonthPage::focusRow() const
{
    const std::optional<QDateTime> weekStart = m_pager.cal().startOfWeek(m_pager.focus());
    if (!weekStart) return -1;
    const std::optional<QDateTime> weekEnd = m_pager.cal().addDays(*weekStart, 7);
    if (!weekEnd) return -1;
    for (int row = 0; row < m_weeks.size(); ++row) {
        // `MonthPager::weeks` leaves out days it cannot compute, so a row may be empty and
        // `first()` must not be called on it.
        if (m_weeks[row].isEmpty()) continue;
        const QDateTime first = m_weeks[row].first();
        if (first >= *weekStart && first < *weekEnd) return row;
    }
    return -1;
}

void MonthPage::refresh()
{
    const HomeCalendar &cal = m_pager.cal();
    const QDateTime today = Clock::now();
    // Both sides are turned into dates in the calendar's zone, so a cell near midnight is not put
    // in the wrong month.
    const QDate shownMonth = m_month.toTimeZone(cal.zone).date();
    for (MiniDayCell *cell : std::as_const(m_cells)) {
        const QDate day = cell->day().toTimeZone(cal.zone).date();
        MiniDayCell::Look look;
        look.inMonth = day.year() == shownMonth.year() && day.month() == shownMonth.month();
        look.today = cal.sameDay(cell->day(), today);
        // Today wins over the selection: when the focus is today, the cell is marked as today
        // only.
        look.selected = cal.sameDay(cell->day(), m_pager.focus()) && !look.today;
        if (m_dots) look.dots = m_dots(cell->day());
        cell->setLook(look);
    }
    update();
}

void MonthPage::resizeEvent(QResizeEvent *)
{
    const qreal inner = width() - 2 * sidePadding;
    const int rows = int(m_weeks.size());
    const qreal rowHeight = rows > 0 ? qreal(height()) / rows : 0;
    int index = 0;
    for (int row = 0; row < rows; ++row) {
        for (int k = 0; k < m_weeks[row].size(); ++k) {
            // Both edges are computed from the full width, so neighbours share an edge and
            // rounding does not add up. At width 280, `inner` is 260 and column 1 runs from 47.14
            // to 84.29.
            const qreal x0 = sidePadding + inner * k / 7.0;
            const qreal x1 = sidePadding + inner * (k + 1) / 7.0;
            // `index` relies on `m_cells` having the row-by-row order in which the constructor
            // appended them.
            m_cells[index++]->setGeometry(QRectF(x0, row * rowHeight, x1 - x0, rowHeight).toRect());
        }
    }
}

void MonthPage::paintEvent(QPaintEvent *)
{
    const int row = focusRow();
    if (row < 0 || m_weeks.isEmpty()) return;
    QPainter painter(this);
    const qreal rowHeight = qreal(height()) / m_weeks.size();
    const QRectF band(sidePadding, row * rowHeight, width() - 2 * sidePadding, rowHeight);
    // The style is asked for on each paint, so a change shows at the next repaint. Without a
    // function the page takes the edged style.
    if (m_flat && m_flat())
        ChromePaint::rounded(painter, band, bandRadius, ChromePaint::color(Theme::raised(), this));
    else
        ChromePaint::rounded(painter, band, bandRadius, ChromePaint::color(Theme::card(), this),
                             ChromePaint::color(Theme::line(), this));
}

} // namespace tessel::calendar
