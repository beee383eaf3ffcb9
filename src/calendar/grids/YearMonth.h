#pragma once

#include "calendar/grids/PaintedCells.h"

#include <QDate>
#include <QHash>
#include <QWidget>

#include <functional>

namespace tessel::calendar {

// One month of the year view: its title, the weekday row and six weeks of day cells shaded by their
// busy minutes, today ringed (also on a day of a neighbouring month), a click on a day of the month
// calling `onPick`. Its weeks are worked out when it first comes into view. It reads the minutes and
// the loaded flag from its year view at each paint. Owned by the year view; main thread.
class YearMonth : public QWidget, public PaintedCells
{
    Q_OBJECT
public:
    // What the year view shares with each of its months.
    struct Shared
    {
        QHash<QString, int> minutes;
        bool loaded = false;
        Qt::DayOfWeek firstWeekday = Qt::Monday;
        bool wide = false;
        bool accessibilitySize = false;
        QDate firstShown; // the first month of the view
        std::function<void(const QDate &)> onPick;
    };

    static constexpr double cellMin = 26;
    static constexpr double accessibleCellMin = 44;
    static constexpr double rowGap = 4;
    static constexpr double ringWidth = 2;
    static constexpr double ringRadius = 4;

    YearMonth(const QDate &month, const Shared *shared, QWidget *parent = nullptr);

    [[nodiscard]] QDate month() const { return m_month; }
    // The title: the month's name, with the year in the narrow layout on a January or the first month.
    [[nodiscard]] QString title() const;
    // The weekday row's letters from the first weekday.
    [[nodiscard]] static QStringList weekdayLetters(Qt::DayOfWeek firstWeekday,
                                                    const QLocale &locale = QLocale());
    // Whether the weeks have been worked out (the block has come into view).
    [[nodiscard]] bool built() const { return !m_weeks.isEmpty(); }
    // A day's spoken label: its full date, and once loaded ", " and its load in words.
    [[nodiscard]] QString dayLabel(const QDate &day) const;
    // The frame of a day's cell, in the block's coordinates (empty when not shown).
    [[nodiscard]] QRect dayRect(const QDate &day) const;
    [[nodiscard]] double cellHeight() const;
    [[nodiscard]] QList<Cell> accessibleCells() const override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void build() const;
    [[nodiscard]] QFont titleFont() const;
    [[nodiscard]] double titleHeight() const;
    [[nodiscard]] double weekdayHeight() const;
    [[nodiscard]] double gridTop() const;

    QDate m_month;
    const Shared *m_shared;
    mutable QList<QList<QDate>> m_weeks;
};

} // namespace tessel::calendar
