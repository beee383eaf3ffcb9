#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

namespace tessel::calendar {

// One day of the compact month grid as a value: what its picture depends on. Two cells are equal when
// everything drawn is equal (the number follows from the day, the action is not drawn), so the grid
// repaints only the cells whose value changed. Plain value; main thread.
struct MonthDayCell
{
    QDate day;
    int number = 0;
    bool inMonth = false;
    bool isToday = false;
    bool isFocus = false;
    bool dimOutside = false;
    QList<quint32> colors; // the dots, 0xRRGGBB, at most four
    int busy = 0;          // calendars with events that day
    double rowMin = 40;
    bool exact = false;
    std::function<void(QDate)> onPick;

    static constexpr double smallBelow = 40;

    // Small cells (below 40 points) use smaller numbers and circles.
    [[nodiscard]] bool small() const { return rowMin < smallBelow; }
    // "Today, " when today, the full date, then ", nothing scheduled", ", events on 1 calendar" or
    // ", events on n calendars".
    [[nodiscard]] static QString accessLabel(const QDate &day, int count, bool isToday);

    friend bool operator==(const MonthDayCell &a, const MonthDayCell &b);
};

} // namespace tessel::calendar
