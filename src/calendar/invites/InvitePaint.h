#pragma once

#include "platform/DynamicColor.h"

#include <QFont>
#include <QString>

class QLabel;
class QPainter;
class QRectF;
class QWidget;

namespace tessel::calendar {

// What the invitation views share to paint: their text styles (sizes in logical pixels, as the design
// gives them in points), their bundled symbols (":/icons/invites/<name>.svg", tinted) and the focus ring
// of their buttons. Colours resolve against the shared appearance at paint time. Main thread.
namespace InvitePaint {
enum class Style { body, subheadline, footnote, caption };
[[nodiscard]] QFont font(Style style, QFont::Weight weight = QFont::Normal);
// The bold display face at `size` logical pixels (titles and empty states).
[[nodiscard]] QFont display(qreal size);
// The 12-pixel semibold capitals with 1.4 of tracking ("INVITATION", section labels).
[[nodiscard]] QFont tracked();
[[nodiscard]] QColor color(const DynamicColor &role);
// A style sheet's "rgba(...)" for a role.
[[nodiscard]] QString css(const DynamicColor &role);
[[nodiscard]] bool hasSymbol(const QString &name);
void drawSymbol(QPainter &painter, const QString &name, const QRectF &box, qreal size, const QColor &tint);
// The 2-pixel accent ring of a focused control, around `box` with `radius`.
void drawFocusRing(QPainter &painter, const QRectF &box, qreal radius);
// Gives a label's or a button's text a theme role, again at every appearance change.
void tint(QWidget *label, const DynamicColor &role);
// Gives a widget (and what fills itself inside it) the theme's ground, again at every appearance change.
void ground(QWidget *widget);
// Keeps `widget`'s colours following theme and appearance: repaints it on every appearance change.
void followAppearance(QWidget *widget);
} // namespace InvitePaint

} // namespace tessel::calendar
