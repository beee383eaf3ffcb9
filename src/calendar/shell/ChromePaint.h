#pragma once

#include "platform/DynamicColor.h"

#include <QColor>
#include <QFont>
#include <QRectF>

class QLineEdit;
class QPainter;
class QWidget;

namespace tessel::calendar {

// The painting that the window's chrome (top bar, sidebar, search sheet) shares: fonts by size in
// logical pixels, theme colours resolved against a widget's palette, capsules and rounded cards with
// a border drawn inside their shape, and the keyboard focus ring. Main thread (fonts, palettes).
namespace ChromePaint {
// The window's font `pixels` high (rounded to whole pixels) at `weight`.
[[nodiscard]] QFont font(qreal pixels, QFont::Weight weight = QFont::Normal);
// A theme colour as `widget`'s palette shows it.
[[nodiscard]] QColor color(const DynamicColor &color, const QWidget *widget);
// A capsule (a rectangle with fully rounded ends) filled with `fill`, edged inside with `border`
// `width` wide; an invalid colour draws nothing of that part.
void capsule(QPainter &painter, const QRectF &rect, const QColor &fill, const QColor &border = {},
             qreal width = 1);
// The same for a rounded rectangle of corner `radius`.
void rounded(QPainter &painter, const QRectF &rect, qreal radius, const QColor &fill,
             const QColor &border = {}, qreal width = 1);
// The 2-pixel accent ring around a control that holds the keyboard focus.
void focusRing(QPainter &painter, const QRectF &rect, qreal radius, const QWidget *widget);
// A bare line edit on a chrome ground: its text in ink, its placeholder in muted, as `widget`'s palette
// shows them, and no ground of its own. Its palette is its own from then on: call again whenever
// `widget`'s palette changes (the window turned light or dark).
void fieldColours(QLineEdit *edit, const QWidget *widget);
} // namespace ChromePaint

} // namespace tessel::calendar
