#pragma once

#include "calendar/shell/MonthPager.h"

#include <QWidget>

namespace tessel::calendar {

// The mini month's row of weekday names (abbreviated, in capitals, from the first week of the shown
// month's grid), today's weekday in `todayInk`, the others muted. 20 points high and silent for
// assistive technology. Owned by the sidebar; main thread.
class WeekdayRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 20;

    explicit WeekdayRow(const MonthPager &pager, QWidget *parent = nullptr);

    [[nodiscard]] QStringList labels() const;

    [[nodiscard]] QSize sizeHint() const override { return {280, rowHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const MonthPager &m_pager;
};

} // namespace tessel::calendar
