/*
 * Measures and paints text one QChar at a time, giving digits the widest advance found among 0 to
 * 9 and other characters their own. draw takes its total from width and then repeats the same
 * per-character rule, so the two must change together or aligned text drifts from its measured
 * size. As characters are placed singly, kerning between neighbours does not apply.
 */
#include "calendar/look/FixedDigits.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace tessel::calendar::FixedDigits {

namespace {
qreal fixedDigitAdvance(const QFontMetricsF &metrics)
{
    qreal widest = 0;
    for (QChar c = u'0'; c <= u'9'; c = QChar(c.unicode() + 1))
        widest = std::max(widest, metrics.horizontalAdvance(c));
    return widest;
}
} // namespace

qreal width(const QString &text, const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qreal digit = fixedDigitAdvance(metrics);
    qreal total = 0;
    for (const QChar c : text)
        total += c.isDigit() ? digit : metrics.horizontalAdvance(c);
    return total;
}

void draw(QPainter &painter, const QString &text, const QRectF &rect, const QFont &font,
          Qt::Alignment alignment)
{
    const QFontMetricsF metrics(font);
    const qreal digit = fixedDigitAdvance(metrics);
    const qreal total = width(text, font);
    qreal x = rect.left();
    if (alignment & Qt::AlignRight)
        x = rect.right() - total;
    else if (alignment & Qt::AlignHCenter)
        x = rect.center().x() - total / 2;
    qreal baseline = rect.top() + metrics.ascent();
    if (alignment & Qt::AlignBottom)
        baseline = rect.bottom() - metrics.descent();
    else if (alignment & Qt::AlignVCenter)
        baseline = rect.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    painter.save();
    painter.setFont(font);
    for (const QChar c : text) {
        const qreal advance = c.isDigit() ? digit : metrics.horizontalAdvance(c);
        // Centres the glyph in its cell: with a digit advance of 8 and a glyph advance of 6 it
        // starts 1 further right, while x still moves on by 8.
        const qreal inset = c.isDigit() ? (digit - metrics.horizontalAdvance(c)) / 2 : 0;
        painter.drawText(QPointF(x + inset, baseline), QString(c));
        x += advance;
    }
    painter.restore();
}

} // namespace tessel::calendar::FixedDigits
