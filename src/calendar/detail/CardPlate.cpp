/*
 * Paints a filled, optionally outlined rounded rectangle, looking up its colours at each paint,
 * and makes labels for other card widgets.
 */
#include "calendar/detail/CardPlate.h"

#include "calendar/invites/InvitePaint.h"
#include "calendar/look/Theme.h"

#include <QLabel>
#include <QPainter>

namespace tessel::calendar {

CardPlate::CardPlate(int radius, bool outline, QWidget *parent)
    : QWidget(parent), m_radius(radius), m_outline(outline)
{
    InvitePaint::followAppearance(this);
}

QLabel *CardPlate::label(const QString &text, const QFont &font, const DynamicColor &role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // QLabel guesses the format by default, so text that happens to contain tags would otherwise
    // be rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    InvitePaint::tint(label, role);
    return label;
}

void CardPlate::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Theme::card().resolve(this));
    painter.setPen(m_outline ? QPen(Theme::line().resolve(this), 1) : Qt::NoPen);
    // The half-pixel inset centres the 1-wide line on pixels and keeps it inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

} // namespace tessel::calendar
