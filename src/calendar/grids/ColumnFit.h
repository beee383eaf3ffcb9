#pragma once

#include "calendar/grids/GridLanes.h"
#include "calendar/model/Occurrence.h"

#include <QDate>
#include <QList>
#include <QRectF>
#include <QTimeZone>

#include <functional>

namespace tessel::calendar {

// What one day column of the week and day grid can show of its timed events, and what it counts
// under a "+n more" instead. The column is read as crowds: runs of blocks whose drawn extents (each
// at least a block's least height) meet. A crowd that needs no more lanes side by side than the
// column has room for is laid out in the timed lanes, as any day is. A crowd that needs more (a
// thousand copies of one meeting, a rule that repeats every second) shows its first blocks in the
// lanes that fit beside a "+n more", one block after another down each lane, and counts the rest
// under it (the label stands at the top of the crowd's part in view, `labelTop`). Each lane holds a block
// at most every least height down the column, so a column's blocks and its work are bounded by its size
// (`blocksMost`), not by how many events a day holds, and any hour with a free lane shows its events
// however many the hours before it held. Pure functions; main thread.
namespace ColumnFit {
// A lane of a crowded spot is never narrower than this.
inline constexpr double laneLeast = 24;
// Lanes side by side in one crowd at most, however wide the column.
inline constexpr int lanesMost = 12;
// The "+n more" label's height, as the all-day row's.
inline constexpr double moreHeight = 18;

// One block: its occurrence and where it stands.
struct Block
{
    Occurrence occurrence;
    GridLanes::Frame frame;
};

// One "+n more": where its label stands in the column (at the top of its crowd), the occurrences it
// lists, in layout order, and how far down the column its crowd reaches: the label may stand anywhere
// from the crowd's top to its bottom, in the room beside the crowd's lanes, which no block takes.
struct More
{
    QRectF frame;
    QList<Occurrence> hidden;
    double reachTop = 0;
    double reachBottom = 0;
};

// A column's layout.
struct Plan
{
    QList<Block> blocks; // in drawing order: lane by lane, later lanes over earlier ones
    QList<More> more;    // top to bottom
    // The lanes of the blocks as they stand (a crowded spot's lanes are its own).
    GridLanes::LaneMap lanes;
};

// The top of `more`'s label in a column seen from `seenTop` down: where its crowd is seen, the top of
// the crowd's part in view, so a crowd that began above the view still says what it hides; never above
// the crowd's top nor past its bottom.
[[nodiscard]] double labelTop(const More &more, double seenTop);
// The lanes side by side a column `width` wide shows in one crowd without a "+n more".
[[nodiscard]] int lanesShown(double width);
// The blocks a column `width` wide with hours `hourH` tall makes at most: a block of the least height
// in each of its lanes all day long.
[[nodiscard]] int blocksMost(double width, double hourH);
// The layout of a column `width` wide for `day` with hours `hourH` tall in `zone`, of the day's timed
// list in layout order; `moreWidth` gives the room a "+n more" label of n takes at the trailing edge.
[[nodiscard]] Plan plan(const QList<Occurrence> &timed, const QDate &day, double width, double hourH,
                        const QTimeZone &zone, const std::function<double(int)> &moreWidth);
} // namespace ColumnFit

} // namespace tessel::calendar
