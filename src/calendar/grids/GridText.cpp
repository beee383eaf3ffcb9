/*
 * Builds fonts and draws text whose digits all take the same width, so that changing numbers do
 * not shift their neighbours. gridTextDigitAdvance sets that width for both measuring and drawing,
 * and fitted measures through fixedDigitsWidth, so a fitted text keeps its width when
 * drawFixedDigits draws it with the same font.
 */
#include "calendar/grids/GridText.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

namespace tessel::calendar::GridText {

namespace {
double gridTextDigitAdvance(const QFontMetricsF &metrics)
{
    double digit = 0;
    for (char16_t c = u'0'; c <= u'9'; ++c)
        digit = std::max(digit, metrics.horizontalAdvance(QChar(c)));
    return digit;
}
} // namespace

QFont font(Theme::TextStyle style, QFont::Weight weight)
{
    return Theme::font(style, weight);
}

QFont sized(double pixels, QFont::Weight weight)
{
    QFont f = QGuiApplication::font();
    // Qt accepts only pixel sizes above 0, hence the floor of 1.
    f.setPixelSize(std::max(1, int(std::lround(pixels))));
    f.setWeight(weight);
    return f;
}

QFont fitted(const QFont &font, const QString &text, double width, double minimumScale)
{
    QFont f = font;
    // pixelSize is -1 for a font set in points; the factor 4/3 turns 12 points into 16 pixels.
    const int full = font.pixelSize() > 0 ? font.pixelSize() : int(std::lround(font.pointSizeF() * 4 / 3));
    const int least = std::max(1, int(std::floor(full * minimumScale)));
    for (int px = full; px >= least; --px) {
        f.setPixelSize(px);
        if (fixedDigitsWidth(text, f) <= width) return f;
    }
    // Even the smallest size may be too wide; the text then overflows and the caller has to clip
    // or accept it.
    f.setPixelSize(least);
    return f;
}

double fixedDigitsWidth(const QString &text, const QFont &font)
{
    const QFontMetricsF metrics(font);
    const double digit = gridTextDigitAdvance(metrics);
    double total = 0;
    for (QChar c : text)
        total += c.isDigit() ? digit : metrics.horizontalAdvance(c);
    return total;
}

void drawFixedDigits(QPainter &painter, const QString &text, const QRectF &rect, Qt::Alignment align,
                     const QFont &font)
{
    const QFontMetricsF metrics(font);
    const double digit = gridTextDigitAdvance(metrics);
    const double total = fixedDigitsWidth(text, font);
    double x = rect.left();
    if (align & Qt::AlignRight)
        x = rect.right() - total;
    else if (align & Qt::AlignHCenter)
        x = rect.center().x() - total / 2;
    // Centres the span from ascent to descent: with centre 10, ascent 12 and descent 4 the
    // baseline is at 14.
    const double baseline = rect.center().y() + (metrics.ascent() - metrics.descent()) / 2.0;
    painter.setFont(font);
    QString run;
    double runX = x;
    const auto flush = [&] {
        if (!run.isEmpty()) painter.drawText(QPointF(runX, baseline), run);
        run.clear();
    };
    for (QChar c : text) {
        if (c.isDigit()) {
            flush();
            // A narrow digit is centred in its slot: a 1 that is 5 wide in a slot of 8 moves right
            // by 1.5.
            painter.drawText(QPointF(x + (digit - metrics.horizontalAdvance(c)) / 2.0, baseline), QString(c));
            x += digit;
            runX = x;
        } else {
            // Other characters gather into one run, drawn in a single call from where its first
            // character stands.
            if (run.isEmpty()) runX = x;
            run += c;
            x += metrics.horizontalAdvance(c);
        }
    }
    flush();
}

} // namespace tessel::calendar::GridText
