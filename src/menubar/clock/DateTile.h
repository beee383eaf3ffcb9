#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QTimeZone>

class QPainter;

namespace tessel::menubar {

// Today's date tile: a small rounded page in the label colour with the day number punched out of it
// (the panel shows through) under a gold band that carries the weekday. Drawn afresh at every call;
// stands alone in the "date" mode, inside the one-line clock for the calendar glyph and at the end of
// the stacked clock. Main thread.
class DateTile
{
public:
    // The sizes of a tile for a menu bar font size, in points.
    struct Geometry
    {
        int side = 0;           // the tile is side × side
        int band = 0;           // height of the weekday band
        double radius = 0;      // corner radius
        double dayFont = 0;     // day number, semibold, before fitting
        double weekdayFont = 0; // weekday, bold condensed, before fitting
    };

    // The band's colour before its contrast is corrected: (138, 107, 60).
    [[nodiscard]] static QColor gold();
    [[nodiscard]] static Geometry geometry(double pointSize);
    // The tile for `date` read in `zone`; its text "Description" is the weekday label and the day.
    [[nodiscard]] static QImage image(const QDateTime &date, const QTimeZone &zone, double pointSize);

    // WCAG 2 relative luminance of the colour's sRGB channels.
    [[nodiscard]] static double luminance(const QColor &color);
    // (lighter + 0.05) / (darker + 0.05): 1 to 21, the same either way round.
    [[nodiscard]] static double contrast(const QColor &a, const QColor &b);
    // The colour darkened in 5 % steps, at most 14, until white text on it reaches 4.5:1.
    [[nodiscard]] static QColor band(const QColor &color = gold());

private:
    // Draws `text` centred in `rect`, shrinking it in half-point steps (bold, condensed) to fit.
    static void draw(const QString &text, const QRectF &rect, QFont font, const QColor &color,
                     QPainter::CompositionMode blend, QPainter &painter);
};

} // namespace tessel::menubar
