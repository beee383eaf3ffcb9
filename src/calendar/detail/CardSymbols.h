#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

namespace tessel::calendar {

// The symbols of the event card's answers and guests ("checkmark.circle.fill", "envelope.badge",
// "circle.dashed", ...), drawn as vector shapes in one colour so they stay sharp at every scale.
// Pure; main thread (painting).
class CardSymbols
{
public:
    // The symbol's shape in a 24 by 24 box; an empty path for a name it does not know.
    [[nodiscard]] static QPainterPath shape(const QString &name);
    [[nodiscard]] static bool has(const QString &name) { return !shape(name).isEmpty(); }
    // Fills the symbol `size` points square, centred in `box`.
    static void draw(QPainter &painter, const QString &name, const QRectF &box, qreal size,
                     const QColor &color);
};

} // namespace tessel::calendar
