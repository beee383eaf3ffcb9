/*
 * Fills a widget of fixed 1-pixel height with the theme's line colour, looked up at each paint so
 * that a repaint follows a change of appearance.
 */
#include "calendar/invites/Hairline.h"

#include "calendar/invites/InvitePaint.h"
#include "calendar/look/Theme.h"

#include <QPainter>

namespace tessel::calendar {

Hairline::Hairline(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString());
    InvitePaint::followAppearance(this);
}

void Hairline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), InvitePaint::color(Theme::line()));
}

} // namespace tessel::calendar
