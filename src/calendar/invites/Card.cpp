/*
 * Stacks widgets in a vertical layout and paints a rounded, bordered background behind them. The
 * colours are looked up at each paint, so the repaint asked for in the constructor is enough to
 * follow the appearance.
 */
#include "calendar/invites/Card.h"

#include "calendar/invites/InvitePaint.h"
#include "calendar/look/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tessel::calendar {

Card::Card(QWidget *parent) : QWidget(parent), m_content(new QVBoxLayout(this))
{
    m_content->setContentsMargins(sidePadding, 0, sidePadding, 0);
    m_content->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    InvitePaint::followAppearance(this);
}

void Card::add(QWidget *content)
{
    // The layout makes the card the widget's parent, so the card deletes it.
    m_content->addWidget(content);
}

void Card::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(InvitePaint::color(Theme::line()), 1));
    painter.setBrush(InvitePaint::color(Theme::card()));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius - 0.5,
                            Theme::radius - 0.5);
}

} // namespace tessel::calendar
