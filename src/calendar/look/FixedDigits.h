#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace tessel::calendar {

// Text whose digits all take the widest digit's advance, so times, counts and day numbers keep their
// width as they change (the fonts here have no tabular-figures switch to ask for). Each digit is
// centred in its advance. Pure; main thread (fonts).
namespace FixedDigits {
[[nodiscard]] qreal width(const QString &text, const QFont &font);
// Draws `text` in `rect` by `alignment` (horizontal and vertical flags), with the painter's pen.
void draw(QPainter &painter, const QString &text, const QRectF &rect, const QFont &font,
          Qt::Alignment alignment = Qt::AlignCenter);
} // namespace FixedDigits

} // namespace tessel::calendar
