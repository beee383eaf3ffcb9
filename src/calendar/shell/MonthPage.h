#pragma once

#include "calendar/shell/MonthPager.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

namespace tessel::calendar {

class MiniDayCell;

// One month of the sidebar's mini month: six rows of seven day cells, and behind the row of the
// focused week a band (a `raised` fill in the flat style, else a `card` fill with a hairline edge).
// `refresh` takes the day marks, the focus and today afresh. Owned by the mini-month strip; main thread.
class MonthPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int sidePadding = 10;
    static constexpr qreal bandRadius = 7;
    using Dots = std::function<QList<quint32>(const QDateTime &day)>;

    MonthPage(const MonthPager &pager, const QDateTime &month, Dots dots, std::function<bool()> flat,
              std::function<void(const QDateTime &)> onPick, QWidget *parent = nullptr);

    [[nodiscard]] QDateTime month() const { return m_month; }
    [[nodiscard]] QList<MiniDayCell *> cells() const { return m_cells; }
    // The row (0–5) drawn as the focused week, or -1.
    [[nodiscard]] int focusRow() const;
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    const MonthPager &m_pager;
    QDateTime m_month;
    QList<MonthPager::Week> m_weeks;
    Dots m_dots;
    std::function<bool()> m_flat;
    QList<MiniDayCell *> m_cells;
};

} // namespace tessel::calendar
