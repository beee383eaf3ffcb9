/*
 * Turns a symbol name into a filled outline and paints it in one colour. Small builders lay out
 * each glyph in a 24 by 24 space, thickening open lines into outlines and then joining or cutting
 * the results. The lookup picks a builder by exact name. Drawing asks the lookup for the path,
 * then moves and scales the painter so that this space lands in the caller's box. Nothing is
 * cached, so each lookup builds its path afresh.
 */
#include "calendar/detail/CardSymbols.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QtMath>

#include <cmath>

namespace tessel::calendar {

namespace {

constexpr qreal symbolStroke = 2.0;
constexpr qreal symbolRing = 1.8;

// Turns a line into an area, since the symbols are painted by filling alone and a bare line has no
// width to fill. The round caps reach half of `width` past each end.
QPainterPath symbolStroked(const QPainterPath &line, qreal width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(line);
}

QPainterPath symbolDisc(QPointF centre, qreal radius)
{
    QPainterPath p;
    p.addEllipse(centre, radius, radius);
    return p;
}

QPainterPath symbolCheck()
{
    QPainterPath p(QPointF(7.6, 12.4));
    p.lineTo(10.6, 15.3);
    p.lineTo(16.5, 8.9);
    return p;
}

QPainterPath symbolCross()
{
    QPainterPath p(QPointF(8.8, 8.8));
    p.lineTo(15.2, 15.2);
    p.moveTo(15.2, 8.8);
    p.lineTo(8.8, 15.2);
    return p;
}

// The hook of a question mark and its dot.
QPainterPath symbolQuestion(qreal width)
{
    QPainterPath hook;
    const QRectF round(12 - 2.9, 9.6 - 2.9, 5.8, 5.8);
    hook.arcMoveTo(round, 165);
    // The arc starts at 165 degrees on the left and sweeps 225 clockwise, because Qt counts
    // positive angles anticlockwise. It ends at -60 on the lower right, where the curve takes over
    // towards the stem.
    hook.arcTo(round, 165, -225);
    hook.cubicTo(QPointF(12.4, 12.9), QPointF(12, 13.4), QPointF(12, 14.4));
    return symbolStroked(hook, width).united(symbolDisc({12, 17.6}, 1.25));
}

QPainterPath symbolRingPath(qreal radius = 9.2)
{
    return symbolStroked(symbolDisc({12, 12}, radius), symbolRing);
}

// A ring broken into `pieces` dashes (or dots when `dots`).
QPainterPath symbolBrokenRing(int pieces, bool dots)
{
    QPainterPath out;
    const qreal radius = 9.2;
    for (int i = 0; i < pieces; ++i) {
        const qreal angle = 360.0 / pieces * i;
        if (dots) {
            const qreal rad = qDegreesToRadians(angle);
            // The sine is subtracted because y grows downward: with 12 dots, i = 3 gives 90
            // degrees and the point (12, 2.8) at the top.
            out.addPath(symbolDisc({12 + radius * std::cos(rad), 12 - radius * std::sin(rad)}, 1.15));
        } else {
            QPainterPath arc;
            const QRectF box(12 - radius, 12 - radius, 2 * radius, 2 * radius);
            arc.arcMoveTo(box, angle);
            // Half of each step is drawn: 8 pieces give steps of 45 degrees and arcs of 22.5, and
            // the round caps then take up part of the gap.
            arc.arcTo(box, angle, 360.0 / pieces * 0.5);
            out.addPath(symbolStroked(arc, symbolRing));
        }
    }
    return out;
}

QPainterPath symbolEnvelopeBadge()
{
    QPainterPath envelope;
    envelope.addRoundedRect(QRectF(3, 6.5, 16, 12), 2, 2);
    QPainterPath flap(QPointF(3.6, 7.6));
    flap.lineTo(11, 13);
    flap.lineTo(18.4, 7.6);
    QPainterPath shape = symbolStroked(envelope, symbolRing).united(symbolStroked(flap, symbolRing));
    // The badge sits over the envelope's corner with a clear gap around it.
    shape = shape.subtracted(symbolDisc({19, 6.5}, 5.2));
    // This disc is added after the cut of radius 5.2, which leaves a gap of 1.6 around its 3.6. In
    // the other order the cut would remove the badge as well.
    return shape.united(symbolDisc({19, 6.5}, 3.6));
}

QPainterPath symbolTriangle()
{
    QPainterPath outline(QPointF(12, 3.8));
    outline.lineTo(21.2, 19.6);
    outline.lineTo(2.8, 19.6);
    outline.closeSubpath();
    QPainterPath bar(QPointF(12, 9.4));
    bar.lineTo(12, 13.8);
    return symbolStroked(outline, symbolRing)
        .united(symbolStroked(bar, symbolStroke))
        .united(symbolDisc({12, 16.7}, 1.2));
}

QPainterPath symbolPerson()
{
    QPainterPath body;
    body.moveTo(4.8, 20.5);
    body.cubicTo(QPointF(4.8, 15.6), QPointF(8.2, 13.6), QPointF(12, 13.6));
    body.cubicTo(QPointF(15.8, 13.6), QPointF(19.2, 15.6), QPointF(19.2, 20.5));
    body.closeSubpath();
    return body.united(symbolDisc({12, 8}, 3.9));
}

} // namespace

QPainterPath CardSymbols::shape(const QString &name)
{
    const QPainterPath disc = symbolDisc({12, 12}, 10);
    // In the filled symbols the glyph is cut out of the disc, so the background shows through it
    // and one colour is enough.
    if (name == QLatin1String("checkmark.circle.fill"))
        return disc.subtracted(symbolStroked(symbolCheck(), 2.3));
    if (name == QLatin1String("xmark.circle.fill")) return disc.subtracted(symbolStroked(symbolCross(), 2.3));
    if (name == QLatin1String("questionmark.circle.fill")) return disc.subtracted(symbolQuestion(2.2));
    if (name == QLatin1String("questionmark.circle"))
        return symbolRingPath().united(symbolQuestion(symbolStroke));
    if (name == QLatin1String("xmark.circle"))
        return symbolRingPath().united(symbolStroked(symbolCross(), symbolStroke));
    if (name == QLatin1String("circle.dotted")) return symbolBrokenRing(12, true);
    if (name == QLatin1String("circle.dashed")) return symbolBrokenRing(8, false);
    if (name == QLatin1String("envelope.badge")) return symbolEnvelopeBadge();
    if (name == QLatin1String("exclamationmark.triangle")) return symbolTriangle();
    if (name == QLatin1String("person")) return symbolPerson();
    return {};
}

void CardSymbols::draw(QPainter &painter, const QString &name, const QRectF &box, qreal size,
                       const QColor &color)
{
    const QPainterPath path = shape(name);
    if (path.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Moving before scaling keeps the offset in the caller's units. Size 12 in a 20 by 20 box at
    // the origin moves to (4, 4) and scales by 0.5, so the glyph's centre (12, 12) lands on (10,
    // 10).
    painter.translate(box.center().x() - size / 2, box.center().y() - size / 2);
    painter.scale(size / 24.0, size / 24.0);
    painter.fillPath(path, color);
    painter.restore();
}

} // namespace tessel::calendar
