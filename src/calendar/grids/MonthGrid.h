#pragma once

#include "calendar/grids/MonthDayCell.h"
#include "calendar/grids/PaintedCells.h"
#include "calendar/rules/Agenda.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QWidget>

#include <functional>
#include <optional>

namespace tessel::calendar {

// The compact month: a row of short weekday names over six weeks of day buttons (or, folded, only the
// week holding `focus`), each with its number, a mark for today (filled) or the picked day (ringed),
// and up to four dots for the calendars busy that day. A click on a day calls `onPick`; a horizontal
// drag of more than 50 points, or the "Next month" and "Previous month" accessibility actions, call
// `onMonth` with +1 or -1. It changes nothing itself: its owner moves `month` and `focus`. Each cell is
// a `MonthDayCell` value and only cells whose value changed are painted again. Made by the view that
// shows it (the portrait home view, the reschedule sheet); main thread.
class MonthGrid : public QWidget, public PaintedCells
{
    Q_OBJECT
public:
    using Dots = QHash<QString, Agenda::Dots>;

    static constexpr int rows = 6;
    static constexpr double defaultRowMin = 40;
    static constexpr double dragMinimum = 24;
    static constexpr double swipeThreshold = 50;
    static constexpr int headerHeight = 14;
    static constexpr int headerGap = 4;
    static constexpr int spacing = 2;

    MonthGrid(const QDate &month, const QDate &focus, bool expanded, const Dots &dots,
              Qt::DayOfWeek firstWeekday, std::optional<int> rowMin, std::function<void(QDate)> onPick,
              std::function<void(int)> onMonth, QWidget *parent = nullptr);

    // Gives the reschedule sheet this grid as its day picker (start-up, once).
    static void install();

    // The six weeks of seven days framing the month that holds `month`, from the week of its first day.
    [[nodiscard]] static QList<QList<QDate>> weeks(const QDate &month, Qt::DayOfWeek firstWeekday);
    // The height a grid of `weeks` rows takes for a least row height of `rowMin` (none: the usual).
    [[nodiscard]] static int heightFor(int weeks, std::optional<int> rowMin);
    // The header texts in column order: the short standalone weekday names, upper-cased.
    [[nodiscard]] static QStringList weekdaySymbols(Qt::DayOfWeek firstWeekday,
                                                    const QLocale &locale = QLocale());
    // Whether column `column` (0 to 6) is a Saturday or a Sunday.
    [[nodiscard]] static bool isWeekend(int column, Qt::DayOfWeek firstWeekday);

    void setMonth(const QDate &month);
    void setFocus(const QDate &focus);
    void setExpanded(bool expanded);
    void setDots(const Dots &dots);
    // Reads the clock again (today's mark) and repaints what changed.
    void refresh();

    // The weeks shown: six, or the focus week when folded.
    [[nodiscard]] const QList<QList<MonthDayCell>> &cells() const { return m_cells; }
    // The days whose cells were painted again by the last change.
    [[nodiscard]] const QList<QDate> &changed() const { return m_changed; }
    [[nodiscard]] double rowMin() const;
    // The frame of a day's cell, empty when the day is not shown.
    [[nodiscard]] QRect cellRect(const QDate &day) const;
    [[nodiscard]] QDate first() const;
    // Calls `onMonth`, as the accessibility actions and a swipe do.
    void stepMonth(int step);
    void pick(const QDate &day);

    QSize sizeHint() const override;

    static constexpr const char *nextMonth = "Next month";
    static constexpr const char *previousMonth = "Previous month";
    [[nodiscard]] QList<Cell> accessibleCells() const override;
    [[nodiscard]] QStringList accessibleActions() const override;
    void doAccessibleAction(const QString &name) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    [[nodiscard]] static double rowMinFor(std::optional<int> rowMin);
    [[nodiscard]] static int rowHeightFor(std::optional<int> rowMin);
    [[nodiscard]] int rowHeight() const;
    [[nodiscard]] QRect rectAt(int row, int column) const;
    void paintCell(QPainter &painter, const MonthDayCell &cell, const QRect &rect) const;

    QDate m_month;
    QDate m_focus;
    bool m_expanded = true;
    Dots m_dots;
    Qt::DayOfWeek m_firstWeekday;
    std::optional<int> m_rowMin;
    std::function<void(QDate)> m_onPick;
    std::function<void(int)> m_onMonth;
    QList<QList<MonthDayCell>> m_cells;
    QList<QDate> m_changed;
    QPointF m_pressAt;
    bool m_pressed = false;
    bool m_dragging = false;
};

} // namespace tessel::calendar
