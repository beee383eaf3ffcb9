#pragma once

#include <QString>
#include <QStringList>

class QPainter;
class QRectF;

namespace tessel::menubar {

// Draws one day of the panel's calendars, for the month card's grid and the week strip's tiles alike:
// the today fill or the picked day's soft fill and outline, the day number (under the weekday letter on a
// tile) and the event dots centred in a row, all inside the rectangle given (a day button with the focus
// gives one inside its focus ring, so the ring stands apart from the today fill and the picked outline). A
// card describes each day as a `Cell` when it is built; painting reads only that value and the theme.
// Stateless; main thread, inside a day button's paint.
class DayCellPainter
{
public:
    // A grid cell sits bare on the card; a week tile is a framed card of its own with the letter.
    enum class Shape { gridCell, weekTile };

    struct Cell
    {
        Shape shape = Shape::gridCell;
        QString letter; // the weekday's narrow name; tiles only
        QString number;
        bool today = false;
        bool picked = false;
        bool inMonth = true; // a grid day outside the shown month is muted
        QStringList dots;    // event colours, as the card chose them
        bool operator==(const Cell &) const = default;
    };

    static void paint(QPainter &painter, const QRectF &rect, const Cell &cell);

private:
    static void paintFrame(QPainter &painter, const QRectF &rect, const Cell &cell);
    static void paintDots(QPainter &painter, const QRectF &rect, const Cell &cell, qreal top, qreal side);
};

} // namespace tessel::menubar
