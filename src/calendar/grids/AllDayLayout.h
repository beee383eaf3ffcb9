#pragma once

#include "calendar/model/Occurrence.h"

#include <QDate>
#include <QList>

namespace tessel::calendar {

// The all-day row of the week and day grid and the month board's bars: which occurrences of a day
// are bars (all-day, or 24 hours and longer), the bars of a run of days packed into rows, and what
// the row shows of them (three rows at most, the rest counted under each day). Pure functions; days
// are cut in the system zone; main thread.
namespace AllDayLayout {
inline constexpr int rowsShownAtMost = 3;
inline constexpr double rowPitch = 24;
inline constexpr double barHeight = 22;
inline constexpr double barInsetX = 2;
inline constexpr double barInsetY = 4;
inline constexpr double stripTop = 8;
inline constexpr double overflowRoom = 20;
inline constexpr double overflowLabelHeight = 18;
inline constexpr double barRadius = 5;
inline constexpr double barFillBase = 0.18;
inline constexpr int overflowMenuWidth = 260;

// One bar: the occurrence (as seen on its first day), the first and last day index whose list
// holds it, and its row (0 at the top).
struct AllDaySegment
{
    Occurrence o;
    qint64 first = 0;
    qint64 last = 0;
    qint64 row = 0;
    bool operator==(const AllDaySegment &) const = default;
};

// What the strip shows of a run of days.
struct Plan
{
    QList<AllDaySegment> shown;         // rows 0 to 2, in segment order
    int rowsShown = 0;                  // 0 to 3; 0 means no strip at all
    QList<QList<AllDaySegment>> hidden; // per day index, the bars below the third row
    bool anyHidden = false;
    double height = 0; // 8 + 24 × rows shown, plus 20 with hidden bars; 0 without a strip
    bool operator==(const Plan &) const = default;
};

// The day's all-day occurrences in the given order; declined ones only with `showDeclined`.
[[nodiscard]] QList<Occurrence> allDay(const QList<Occurrence> &occurrences, bool showDeclined,
                                       const QDate &day);
// The bars of a run of day lists, in drawing order: the longer first, then the earlier first day,
// then as first met; each in the lowest row with no bar on a shared day.
[[nodiscard]] QList<AllDaySegment> allDaySegments(const QList<QList<Occurrence>> &days, int dayCount);
// The strip for `dayCount` days holding `segments`.
[[nodiscard]] Plan plan(const QList<AllDaySegment> &segments, int dayCount);
} // namespace AllDayLayout

} // namespace tessel::calendar
