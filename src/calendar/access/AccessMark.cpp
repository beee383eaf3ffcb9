/*
 * Paints a fixed-size calendar sheet by hand, with no child widgets. The constructor fixes the
 * size from sizeHint(), and paintEvent() works from back to front: shadow rings, card fill, the
 * band and cells clipped to the card, and last the outline. Card and outline colours are resolved
 * from the theme at each paint, while the band and cells keep fixed colours.
 */
#include "calendar/access/AccessMark.h"

#include "calendar/look/Theme.h"
#include "platform/Platform.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

namespace tessel::calendar {

namespace {
constexpr quint32 accessMarkBand = 0xFF3B30;
constexpr int accessMarkBandHeight = 18;
constexpr int accessMarkCell = 9;
constexpr int accessMarkCellRadius = 3;
constexpr int accessMarkGap = 6;
constexpr int accessMarkPadding = 10;
constexpr std::array<std::array<quint32, 4>, 3> accessMarkCells{{
    {0xFF9F0A, 0xD8D8DE, 0xD8D8DE, 0xFF9F0A},
    {0x0A84FF, 0xD8D8DE, 0xFFD60A, 0xD8D8DE},
    {0xD8D8DE, 0xD8D8DE, 0xD8D8DE, 0x30D158},
}};
} // namespace

AccessMark::AccessMark(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AccessMark"));
    setFixedSize(sizeHint());
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
}

// The card sits at the top left, so the spare room lies to its right and below it: 72 + 16 = 88 a
// side.
QSize AccessMark::sizeHint() const
{
    return {side + shadowRoom, side + shadowRoom};
}

void AccessMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-point inset keeps the whole 1-point outline inside the 72 points.
    const QRectF card(0.5, 0.5, side - 1, side - 1);
    // The shadow: black at 8 %, about 10 points soft, 4 points down, laid as widening faint rings.
    for (int ring = 10; ring >= 1; --ring) {
        QPainterPath shade;
        shade.addRoundedRect(card.translated(0, 4).adjusted(-ring / 2.0, -ring / 2.0, ring / 2.0, ring / 2.0),
                             cornerRadius + ring / 2.0, cornerRadius + ring / 2.0);
        // Alpha is int(2.04) = 2 a ring. Under all ten rings that adds up to about 20 of 255, near
        // 8 %; further out fewer rings overlap, which softens the edge.
        painter.fillPath(shade, QColor(0, 0, 0, int(255 * 0.08 / 10)));
    }
    QPainterPath shape;
    shape.addRoundedRect(card, cornerRadius, cornerRadius);
    painter.fillPath(shape, Theme::card().resolve(palette()));
    painter.save();
    painter.setClipPath(shape);
    // The band and the grid together are a little taller than the card: centred, their edges are cut.
    const int gridHeight = 3 * accessMarkCell + 2 * accessMarkGap + 2 * accessMarkPadding;
    const int gridWidth = 4 * accessMarkCell + 3 * accessMarkGap + 2 * accessMarkPadding;
    // The stack is 18 + 59 = 77 points tall on a card of 71, so it begins 3 points above the card
    // and ends 3 below it.
    const qreal stackTop = card.center().y() - (accessMarkBandHeight + gridHeight) / 2.0;
    painter.fillRect(QRectF(card.left(), stackTop, card.width(), accessMarkBandHeight),
                     Platform::rgb(accessMarkBand));
    const qreal gridLeft = card.center().x() - gridWidth / 2.0 + accessMarkPadding;
    const qreal gridTop = stackTop + accessMarkBandHeight + accessMarkPadding;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            QPainterPath cell;
            cell.addRoundedRect(QRectF(gridLeft + column * (accessMarkCell + accessMarkGap),
                                       gridTop + row * (accessMarkCell + accessMarkGap), accessMarkCell,
                                       accessMarkCell),
                                accessMarkCellRadius, accessMarkCellRadius);
            painter.fillPath(cell, Platform::rgb(accessMarkCells[row][column]));
        }
    }
    // The clip has to go before the outline is drawn, or the outer half of the stroke would be cut
    // away.
    painter.restore();
    painter.setPen(QPen(Theme::line().resolve(palette()), 1));
    painter.drawPath(shape);
}

} // namespace tessel::calendar
