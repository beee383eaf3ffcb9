#pragma once

#include "calendar/look/Theme.h"

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace tessel::calendar {

// How the week and day grid sets its texts: the window's text styles at a weight, letter spacing,
// a font shrunk to fit a width, and digits of one fixed advance (the platform's fonts have no
// monospaced-digit feature that Qt 6.4 can ask for). Main thread (fonts).
namespace GridText {
[[nodiscard]] QFont font(Theme::TextStyle style, QFont::Weight weight = QFont::Normal);
// The application font of `pixels` at a weight.
[[nodiscard]] QFont sized(double pixels, QFont::Weight weight = QFont::Normal);
// `font` made smaller, down to `minimumScale` of its size, until `text` fits `width`.
[[nodiscard]] QFont fitted(const QFont &font, const QString &text, double width, double minimumScale);
// The width of `text` when every digit takes the widest digit's advance.
[[nodiscard]] double fixedDigitsWidth(const QString &text, const QFont &font);
// Draws one line with fixed-advance digits in `rect`, aligned by `align` (left, right or centre;
// vertically centred), in the painter's pen.
void drawFixedDigits(QPainter &painter, const QString &text, const QRectF &rect, Qt::Alignment align,
                     const QFont &font);
} // namespace GridText

} // namespace tessel::calendar
