#pragma once

#include "calendar/model/Occurrence.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

namespace tessel::calendar {

// The timed events of one day column: which occurrences are blocks, in which order, how overlapping
// ones share the width in side-by-side lanes, where each block stands and how a place shortens to
// one line. Everything is computed afresh for every drawing of a column; nothing is kept. Pure
// functions; days are cut in the system zone; main thread.
namespace GridLanes {
// Events this long or longer are bars of the all-day row, not blocks.
inline constexpr qint64 allDaySeconds = 86400;
// A block is never shorter.
inline constexpr double minimumHeight = 20;
// Below this slot width a block of three or more lanes widens.
inline constexpr double narrowSlot = 96;
// A widened block takes at least this share of the usable width.
inline constexpr double widenShare = 0.62;

// The lane of one timed occurrence: its index from the leading edge, the lane count of its overlap
// cluster, and how many lanes from its own it may cover.
struct Lane
{
    int lane = 0;
    int of = 1;
    int span = 1;
    bool operator==(const Lane &) const = default;
};
using LaneMap = QHash<QString, Lane>;

// Where a block stands in its column, from the column's top-leading corner, and the lane values
// the drawing uses for order and crowding.
struct Frame
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    int of = 1;
    int lane = 0;
    bool operator==(const Frame &) const = default;
};

// The start of the day after `day` in `zone` (a 23- or 25-hour day on a daylight-saving change).
[[nodiscard]] QDateTime dayEnd(const QDate &day, const QTimeZone &zone);
// The lanes of a timed list (GridDays::timed gives one in layout order), by occurrence id.
[[nodiscard]] LaneMap lanes(const QList<Occurrence> &timed);
// A place on one line: line breaks become ", " and a trailing ", USA", ", United States" and
// ", United States of America" go, each tested once in that order.
[[nodiscard]] QString placeLine(const QString &place);
// The block of `occurrence` in a column of `width` for `day` with hours `hourH` tall, in `zone`
// (the system's by default).
[[nodiscard]] Frame frame(const Occurrence &occurrence, const LaneMap &lanes, const QDate &day, double width,
                          double hourH);
[[nodiscard]] Frame frame(const Occurrence &occurrence, const LaneMap &lanes, const QDate &day, double width,
                          double hourH, const QTimeZone &zone);
} // namespace GridLanes

} // namespace tessel::calendar
