#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace tessel::calendar {

// The look of a menu row: the highlight under a lit (or pressed) row, a rounded rectangle of radius 7
// filled with the theme's `accentSoft`, and the bundled symbols drawn in one colour. Stateless; main
// thread.
struct CMRowStyle
{
    bool lit = false;

    static constexpr double radius = 7.0;

    void paint(QPainter &painter, const QRectF &row, bool dark) const;
    // Draws the symbol `name` (":/icons/menu/<name>.svg") tinted with `color`, centred in `box`;
    // answers false when no such symbol is bundled.
    static bool drawSymbol(QPainter &painter, const QString &name, const QRectF &box, const QColor &color);
};

} // namespace tessel::calendar
