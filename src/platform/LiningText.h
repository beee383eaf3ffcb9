#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QString>

class QPainter;

namespace tessel {

// One line of text with lining figures: digits that stand on the baseline at cap height, whatever
// the face's default. Faces with old-style default figures (the serif display faces) make "1:22"
// read "I:22"; shaping with the font's "lnum" feature (HarfBuzz over the font's own tables) gives
// the lining digits. Faces without the feature, and builds without HarfBuzz, shape as Qt does.
// Main thread (it reads the font through QRawFont).
class LiningText
{
public:
    LiningText(const QString &text, const QFont &font);

    [[nodiscard]] const QString &text() const { return m_text; }
    // The advance of the whole line in pixels.
    [[nodiscard]] qreal width() const { return m_width; }
    // Whether the line was shaped with the lining feature (false: drawn as plain text).
    [[nodiscard]] bool shaped() const { return m_shaped; }
    [[nodiscard]] const QGlyphRun &glyphs() const { return m_run; }

    // Draws the line with its baseline's start at `origin`, in the painter's pen.
    void draw(QPainter &painter, const QPointF &origin) const;
    // Draws the line centred in `rect` (horizontally, and its font's ascent and descent vertically).
    void drawCentred(QPainter &painter, const QRectF &rect) const;

private:
    QString m_text;
    QFont m_font;
    QGlyphRun m_run;
    qreal m_width = 0;
    bool m_shaped = false;
};

} // namespace tessel
