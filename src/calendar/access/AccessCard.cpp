/*
 * Paints the card's background and edge from its current palette, and calls the subclass's colour
 * hook when that palette changes.
 */
#include "calendar/access/AccessCard.h"

#include "calendar/look/Theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace tessel::calendar {

// The colour hook is not called here, since a virtual call in a base constructor would not reach a
// subclass's override.
AccessCard::AccessCard(QWidget *parent) : QWidget(parent) {}

void AccessCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColors();
}

void AccessCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset centres the one-pixel edge on the outermost pixels, so none of it is
    // cut off.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);
    painter.fillPath(card, Theme::card().resolve(palette()));
    painter.setPen(QPen(Theme::line().resolve(palette()), 1));
    painter.drawPath(card);
}

} // namespace tessel::calendar
