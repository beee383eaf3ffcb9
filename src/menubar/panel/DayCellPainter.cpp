/*
 * Paints one day as either a grid cell or a week tile. paint() lays down the frame first, then the
 * text, then the dots, so that each lies over the one before. A grid cell centres its number in
 * the whole rectangle and places the dots up from the bottom edge; a tile stacks letter, number
 * and dots as one centred block. Today overrides the other states in fill, ink and dot colour.
 */
#include "menubar/panel/DayCellPainter.h"

#include "menubar/kit/Theme.h"
#include "menubar/panel/PanelPaint.h"

#include <QPainter>

#include <algorithm>

namespace tessel::menubar {

namespace {
constexpr qreal dayCellGridRadius = 8;
constexpr qreal dayCellTileRadius = 10;
constexpr qreal dayCellPickedStroke = 1.5;
constexpr qreal dayCellGridDot = 5;
constexpr qreal dayCellTileDot = 4;
constexpr qreal dayCellDotGap = 2;
constexpr qreal dayCellGridDotsFromBottom = 4;
constexpr qreal dayCellTileLineGap = 2;
} // namespace

void DayCellPainter::paint(QPainter &painter, const QRectF &rect, const Cell &cell)
{
    paintFrame(painter, rect, cell);
    const QColor white(Qt::white);
    if (cell.shape == Shape::gridCell) {
        const QColor ink = cell.today ? white : cell.inMonth ? Theme::ink() : Theme::muted();
        PanelPaint::line(painter, rect, cell.number,
                         PanelPaint::font(12.5, cell.today ? QFont::Bold : QFont::Normal), ink,
                         Qt::AlignCenter);
        // With the bottom edge at 32, the dots run from 32 - 4 - 5 = 23 to 28.
        paintDots(painter, rect, cell, rect.bottom() - dayCellGridDotsFromBottom - dayCellGridDot,
                  dayCellGridDot);
        return;
    }
    const QFont letterFont = PanelPaint::font(10, QFont::DemiBold);
    const QFont numberFont = PanelPaint::font(15, cell.today ? QFont::Bold : QFont::DemiBold);
    const qreal lh = PanelPaint::lineHeight(letterFont);
    const qreal nh = PanelPaint::lineHeight(numberFont);
    const qreal gap = dayCellTileLineGap;
    // Room for the dots is counted even when there are none, so the text keeps its height from
    // tile to tile. With a height of 56 and line heights of 12 and 18, the block is 12 + 2 + 18 +
    // 2 + 4 = 38 and starts 9 down; the number follows at 23 and the dots at 43.
    const qreal top = rect.top() + (rect.height() - (lh + gap + nh + gap + dayCellTileDot)) / 2;
    PanelPaint::line(painter, QRectF(rect.left(), top, rect.width(), lh), cell.letter, letterFont,
                     cell.today ? PanelPaint::withAlpha(white, 0.9) : Theme::ink2(), Qt::AlignCenter);
    PanelPaint::line(painter, QRectF(rect.left(), top + lh + gap, rect.width(), nh), cell.number, numberFont,
                     cell.today ? white : Theme::ink(), Qt::AlignCenter);
    paintDots(painter, rect, cell, top + lh + gap + nh + gap, dayCellTileDot);
}

// The order of the tests matters: a day that is both today and picked gets today's fill and no
// outline. A grid cell that is neither gets no frame at all.
void DayCellPainter::paintFrame(QPainter &painter, const QRectF &rect, const Cell &cell)
{
    const bool tile = cell.shape == Shape::weekTile;
    const qreal radius = tile ? dayCellTileRadius : dayCellGridRadius;
    if (cell.today)
        PanelPaint::roundRect(painter, rect, radius, Theme::todayFill());
    else if (cell.picked)
        // Filled as well as outlined: the keyboard's focus ring is an outline in the accent too, and the
        // picked day must not read as the focused one.
        PanelPaint::roundRect(painter, rect, radius, Theme::accentSoft(), Theme::accent(),
                              dayCellPickedStroke);
    else if (tile)
        PanelPaint::roundRect(painter, rect, radius, Theme::card(), Theme::line(), 1);
}

void DayCellPainter::paintDots(QPainter &painter, const QRectF &rect, const Cell &cell, qreal top, qreal side)
{
    if (cell.dots.isEmpty()) return;
    const qsizetype count = cell.dots.size();
    // Three dots of side 4 take 3 * 4 + 2 * 2 = 16, so in a cell 40 wide they start at 12, 18 and
    // 24.
    const qreal total = count * side + std::max<qsizetype>(0, count - 1) * dayCellDotGap;
    qreal x = rect.left() + (rect.width() - total) / 2;
    // A pen would add its outline to the size of the dots.
    painter.setPen(Qt::NoPen);
    for (const QString &dot : cell.dots) {
        // On today's fill the dots turn white, whatever their calendar's colour.
        painter.setBrush(cell.today ? PanelPaint::withAlpha(QColor(Qt::white), 0.85)
                                    : Theme::hex(dot, Theme::accent()));
        painter.drawEllipse(QRectF(x, top, side, side));
        x += side + dayCellDotGap;
    }
}

} // namespace tessel::menubar
