#pragma once

#include "calendar/grids/AllDayLayout.h"
#include "calendar/model/Occurrence.h"
#include "calendar/model/OccurrenceList.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace tessel::calendar {

// What the month and quarter board decides without a window: its rows of days, each day's events,
// which of them run as bars across a week row, how many bar rows a row draws and how many lines fit in
// a cell. Weekdays are numbered 1 Sunday to 7 Saturday; 0 keeps the locale's own first day. Days
// advance by calendar days; an occurrence's instants are read in `zone`. Pure; any thread.
namespace MonthBoardRules {
using AllDaySegment = AllDayLayout::AllDaySegment;
inline constexpr int cellTopPadding = 2;
inline constexpr int numberRow = 18;
inline constexpr int barRowHeight = 18;
inline constexpr int barHeight = 16;
inline constexpr int barTop = 22; // the cell's top padding, its number row and the stack spacing
inline constexpr int barInset = 3;
inline constexpr int lineHeight = 16;
inline constexpr int fitReserve = 24;
inline constexpr int twoBarRowsAbove = 96; // a second bar row needs a row taller than this
inline constexpr qint64 barSeconds = 86400;
inline constexpr int quarterWeeks = 13;

// Qt's weekday for a first weekday numbered 1 Sunday to 7 Saturday (0: the locale's).
[[nodiscard]] Qt::DayOfWeek firstDay(int firstWeekday);
// The rows shown for `focus`: in month mode (no `weekCount`) the five or six weeks framing its
// month, else exactly `weekCount` weeks from the week of its month's first day (none when not
// positive).
[[nodiscard]] QList<QList<QDate>> weeks(const QDate &focus, int firstWeekday,
                                        std::optional<int> weekCount = std::nullopt);
// The occurrences that touch `day`, all-day ones first, then by start; equal ones keep their order.
// Declined ones only with `showDeclined`; canceled ones never. A zero-length event shows on its own
// day only.
[[nodiscard]] QList<Occurrence> itemsOn(const OccurrenceList &occurrences, bool showDeclined,
                                        const QDate &day, const QTimeZone &zone);
// Whether an occurrence runs as a bar: all-day, or lasting a whole day or more.
[[nodiscard]] bool isBar(const Occurrence &occurrence);
// The bars of a week row, from each day's items.
[[nodiscard]] QList<AllDaySegment> rowSegments(const QList<QList<Occurrence>> &itemsPerDay);
// The bar rows a row of `height` draws: 0 without bars, a second one only above 96.
[[nodiscard]] int barRows(double height, const QList<AllDaySegment> &segments);
// The row's bars that cover `column` but lie in a bar row that is not drawn.
[[nodiscard]] int hiddenBars(const QList<AllDaySegment> &segments, int barRows, int column);

// What a cell draws of its lines: the first `drawn`, then "`more` more…" when `more` is positive.
struct Fit
{
    int drawn = 0;
    int more = 0;
    bool operator==(const Fit &) const = default;
};
[[nodiscard]] Fit fit(int lines, double height, int barRows, int hiddenBars);

// A line's title and, after it, a busy day's count of starts left out (`notes`: its forms, longest
// first), in `room` before the time: the longest form that fits beside the title cut down to a few
// letters (`titleLeast`), else the shortest beside the title cut to its first letter (`titleFirst`);
// what does not fit even then is cut. Widths come from `widthOf(text, isNote)`.
struct NoteLine
{
    double titleWidth = 0; // the room the title is cut to
    QString note;          // the form drawn, empty without notes
    double noteWidth = 0;  // its room, at most its width
    bool operator==(const NoteLine &) const = default;
};
[[nodiscard]] NoteLine noteLine(const QString &title, const QStringList &notes, double room, double spacing,
                                const QString &titleLeast, const QString &titleFirst,
                                const std::function<double(const QString &, bool)> &widthOf);
} // namespace MonthBoardRules

} // namespace tessel::calendar
