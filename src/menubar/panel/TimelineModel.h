#pragma once

#include "menubar/feed/DayEvent.h"

#include <QDateTime>
#include <QList>
#include <QSizeF>

namespace tessel::menubar {

// The geometry of the panel's timeline card: which eight hours of the day it shows, how overlapping
// events share the width in lanes, where a time lies on the scale and how big each block is. Pure
// functions of the events, the day and the panel's time; the card calls them on every redraw.
namespace TimelineModel {

inline constexpr int hours = 8;
inline constexpr qreal hourHeight = 42;
inline constexpr qreal gutter = 46;
inline constexpr qreal scaleHeight = hours * hourHeight; // 336
inline constexpr qint64 sliceSeconds = hours * 3600;
// Every event occupies at least this long on the scale.
inline constexpr qint64 minimumSeconds = 900;
// And every block is at least this high, whatever its time says.
inline constexpr qreal minimumBlock = 20;

struct Window
{
    QDateTime start;
    QDateTime end;
    bool operator==(const Window &) const = default;
};

// One event with its 0-based lane and the number of lanes of its overlap group.
struct Placed
{
    DayEvent e;
    int lane = 0;
    int lanes = 1;
    bool operator==(const Placed &) const = default;
};

struct Split
{
    QList<DayEvent> visible;
    int earlier = 0;
    int later = 0;
};

// The block of one placed event on a scale whose events column is `colW` wide.
struct Block
{
    qreal top = 0;
    qreal height = 0;
    qreal laneWidth = 0;
    qreal x = 0;
    qreal width = 0;
    bool past = false;
    bool live = false;
    bool near = false;
    bool compact = false;
    bool wide = false;
    bool showJoin = false;
};

// The slice: on today from the hour before the current hour, else from the hour of the first timed
// event, else from 08:00; kept inside the day.
[[nodiscard]] Window window(const QDateTime &day, const QList<DayEvent> &timed, const QDateTime &now);
// The most lanes one group of overlapping events takes: each block stays wide enough to read and
// click, and a crowd at one time (a copied invitation many times over) makes no more blocks than this.
inline constexpr int maxLanes = 8;
// The events `lanes` leaves out, in two counts: those whose time a block shown shares (a copied
// invitation, meetings that overlap), and those no block shown shares a moment with, left out only
// because the blocks around them, taller than their short times, hold every lane (meetings of a
// minute or two, back to back).
struct LeftOut
{
    int atSameTime = 0;
    int closeBy = 0;
};
// The side-by-side layout of `events` on the slice `w`, sorted by start (stable). An event holds its
// lane for as long as its block reaches down the scale: a short event's block is taller than its
// time, so a block that would start under it takes the next lane instead of printing over it. An
// event that finds every one of `maxLanes` lanes held is left out, and counted in `leftOut`.
[[nodiscard]] QList<Placed> lanes(const QList<DayEvent> &events, const Window &w, LeftOut *leftOut = nullptr);
// Points from the slice's top; not clamped.
[[nodiscard]] qreal y(const QDateTime &when, const Window &w);
[[nodiscard]] Split split(const QList<DayEvent> &timed, const Window &w);
[[nodiscard]] Block block(const Placed &p, qreal colW, const Window &w, const QDateTime &now);

// The hour rows the scale draws: the slice's eight, and as many more as the bottom of the lowest
// block needs (a block is at least 20 points high, so one that starts in the slice's last quarter
// hour would otherwise run past the scale and be cut off).
[[nodiscard]] int rows(const QList<Placed> &placed, const Window &w, const QDateTime &now);

// The join capsule of a block: as high as the block allows, at most `joinHeight`; its width is
// given. None (an empty size) when the block is lower than `joinMinimum` or too narrow to hold the
// capsule beside 12 points of its title.
inline constexpr qreal joinHeight = 28;
inline constexpr qreal joinMinimum = 20;
[[nodiscard]] QSizeF joinSize(const Block &b, qreal width);

} // namespace TimelineModel

} // namespace tessel::menubar
