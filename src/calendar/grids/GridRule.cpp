/*
 * Fills the whole widget with the line colour, resolved against the current palette at each paint
 * rather than stored.
 */
#include "calendar/grids/GridRule.h"

#include "calendar/look/Theme.h"

#include <QPainter>

namespace tessel::calendar {

GridRule::GridRule(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GridRule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::line().resolve(palette()));
}

} // namespace tessel::calendar
