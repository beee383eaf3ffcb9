#pragma once

#include "calendar/look/Theme.h"
#include "platform/DynamicColor.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace tessel::calendar {

// What the event sheets share to draw: theme roles resolved against a widget's own palette (so a
// window with a light or dark look of its own draws its sheets alike), the system text sizes the
// sheets name in points (as logical pixels), their bundled symbols (":/icons/sheets/<name>.svg",
// black shapes tinted at paint time), the card and the keyboard focus ring. Stateless; main thread.
namespace SheetLook {
[[nodiscard]] QColor color(const DynamicColor &role, const QWidget *widget);
// The application font at `pixels` and `weight`.
[[nodiscard]] QFont system(qreal pixels, QFont::Weight weight = QFont::Normal);
// A style of the window's text table.
[[nodiscard]] QFont style(Theme::TextStyle style, QFont::Weight weight = QFont::Normal);
// The text style between headline and title that fields of titles use.
[[nodiscard]] QFont title3();
[[nodiscard]] bool hasSymbol(const QString &name);
// Draws the symbol `size` logical pixels square, centred in `box`, in `tint`.
void drawSymbol(QPainter &painter, const QString &name, const QRectF &box, qreal size, const QColor &tint);
// A card: `fill` in a rounded rectangle of `radius` with a 1-pixel border in the theme's line.
void paintCard(QPainter &painter, const QRectF &box, const QWidget *widget, qreal radius = Theme::radius,
               const DynamicColor &fill = Theme::card());
// The 2-pixel accent ring of a control that has the keyboard focus.
void drawFocusRing(QPainter &painter, const QRectF &box, qreal radius, const QWidget *widget);
// Fills a widget's background with the theme's ground, again after every palette change.
void ground(QWidget *widget, const DynamicColor &role = Theme::ground());
} // namespace SheetLook

} // namespace tessel::calendar
