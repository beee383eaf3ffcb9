#pragma once

#include <QPixmap>

#include <functional>

class QPainter;
class QWidget;

namespace tessel::calendar {

// A widget's picture kept between paints: drawn once at the widget's size and pixel ratio, then
// copied to the screen on every paint until it is dropped (a new size, palette or content). The
// week and day grid's sliding cells use it, so a slide frame copies pictures instead of setting text.
// Owned by the widget it serves; main thread.
class PaintCache
{
public:
    // Paints `widget` from the picture, drawing the picture first with `draw` when there is none
    // for the widget's present size.
    void paint(QWidget &widget, const std::function<void(QPainter &)> &draw);
    // Draws the picture now, if there is none for the widget's present size, without painting.
    void prepare(const QWidget &widget, const std::function<void(QPainter &)> &draw);
    void drop() { m_picture = QPixmap(); }
    // How many times the picture was drawn.
    [[nodiscard]] int draws() const { return m_draws; }

private:
    QPixmap m_picture;
    int m_draws = 0;
};

} // namespace tessel::calendar
