#pragma once

#include <QDate>
#include <QList>
#include <QWidget>

namespace tessel::calendar {

// The weekday names over the month board: one abbreviated, upper-cased name per day, right-aligned in
// its column, on a row 30 high with a rule along its bottom. The home view keeps one fixed above the
// board's pager; a board with its own header makes one from its first row. Main thread.
class MonthBoardHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 30;
    static constexpr int rightPadding = 8;
    static constexpr double tracking = 0.6;

    // The days of the week holding the present moment, from `firstWeekday` (1 Sunday … 7 Saturday; 0
    // keeps the locale's first day).
    explicit MonthBoardHeader(int firstWeekday, QWidget *parent = nullptr);
    // A header for given days.
    explicit MonthBoardHeader(const QList<QDate> &days, QWidget *parent = nullptr);

    [[nodiscard]] static QList<QDate> weekOfNow(int firstWeekday);
    [[nodiscard]] const QList<QDate> &days() const { return m_days; }
    void setDays(const QList<QDate> &days);
    // The names in column order ("MON" … in English).
    [[nodiscard]] QStringList names() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QDate> m_days;
};

} // namespace tessel::calendar
