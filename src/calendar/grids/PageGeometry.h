#pragma once

#include <QDate>
#include <QList>

#include <optional>

namespace tessel::calendar {

// The page of the week and day grid as one layout pass lays it out from the grid's width: how many
// days a page holds, its first day, the three-page strip of days (the previous page, the page, the
// next page) and the widths of a column, a page and the strip. Days are calendar days of the
// system's calendar. A plain value; any thread.
struct PageGeometry
{
    static constexpr double dayMinimumWidth = 118;

    int dayCount = 0;
    QDate firstDay;
    QList<QDate> pageDays;
    QList<QDate> stripDays;
    int rangeFrom = 0; // the page's place in the strip: [rangeFrom, rangeTo)
    int rangeTo = 0;
    double width = 0;
    double trailing = 0;
    double columnWidth = 0;
    double pageWidth = 0;
    double stripWidth = 0;

    // `dayCount` when given; otherwise (width − 54) / 118 kept within 3...7.
    [[nodiscard]] static int countFor(double width, std::optional<int> dayCount);
    // The first day of the page that holds `date`: the start of its week (weeks beginning on
    // `firstWeekday`, 1 Sunday ... 7 Saturday, or on the locale's first day when absent or 0) for
    // 7-day pages, the day itself for any other count.
    [[nodiscard]] static QDate pageStart(const QDate &date, int count, std::optional<int> firstWeekday);
    // The layout of a grid `width` wide whose right-hand hours take `trailing`.
    [[nodiscard]] static PageGeometry make(double width, std::optional<int> dayCount,
                                           std::optional<int> firstWeekday, std::optional<QDate> start,
                                           const QDate &focus, double trailing);

    [[nodiscard]] bool inPage(int stripIndex) const
    {
        return stripIndex >= rangeFrom && stripIndex < rangeTo;
    }
    bool operator==(const PageGeometry &) const = default;
};

} // namespace tessel::calendar
