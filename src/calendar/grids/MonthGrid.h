#pragma once

#include "calendar/rules/Agenda.h"

#include <QDate>
#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

namespace tessel::calendar {

// The compact month grid: the days of the month that holds `month` in weeks from `firstWeekday`, the
// `focus` day marked, a dot under each busy day, a click on a day picks it. A least stand-in until the
// month board and mini month are built: it draws plain day numbers and never pages by itself
// (`onMonth` is kept for the real grid's paging). Made by the view that shows it; main thread.
class MonthGrid : public QWidget
{
    Q_OBJECT
public:
    using Dots = QHash<QString, Agenda::Dots>;

    MonthGrid(const QDate &month, const QDate &focus, bool expanded, const Dots &dots,
              Qt::DayOfWeek firstWeekday, std::optional<int> rowMin, std::function<void(QDate)> onPick,
              std::function<void(int)> onMonth, QWidget *parent = nullptr);

    // Gives the reschedule sheet this grid as its day picker (start-up, once).
    static void install();

    // The frame of a day's cell, empty when the day is not shown.
    [[nodiscard]] QRect cellRect(const QDate &day) const;
    [[nodiscard]] QDate first() const { return m_first; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    [[nodiscard]] int rowHeight() const;

    QDate m_month;
    QDate m_focus;
    QDate m_first;
    Dots m_dots;
    Qt::DayOfWeek m_firstWeekday;
    std::optional<int> m_rowMin;
    std::function<void(QDate)> m_onPick;
    std::function<void(int)> m_onMonth;
};

} // namespace tessel::calendar
