/*
 * Builds a scrolling page in two steps: `scroller` makes the empty scroll area, and `fill` gives
 * it a painted ground with a centred column. The caller puts its own layout into the returned
 * column, which the ground owns, so a later `fill` on the same scroller destroys it.
 */
#include "calendar/weather/WeatherColumn.h"

#include "calendar/look/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>

namespace tessel::calendar::WeatherColumn {

namespace {
// The scrolling content's ground.
class WeatherColumnGround : public QWidget
{
public:
    explicit WeatherColumnGround(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::ground().resolve(palette()));
    }
};
} // namespace

QScrollArea *scroller(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QWidget *fill(QScrollArea *scroll, int maxWidth, int padding)
{
    auto *ground = new WeatherColumnGround(scroll);
    auto *centre = new QHBoxLayout(ground);
    centre->setContentsMargins(padding, padding, padding, padding);
    auto *column = new QWidget(ground);
    column->setMaximumWidth(maxWidth);
    centre->addStretch(1);
    // The large stretch lets the column take nearly all the width up to its maximum. With 1000
    // available and a maximum of 600, the side stretches share the other 400, 200 each.
    centre->addWidget(column, 1000);
    centre->addStretch(1);
    scroll->setWidget(ground);
    return column;
}

} // namespace tessel::calendar::WeatherColumn
