#include "calendar/shots/ShotPlaceholder.h"

#include "calendar/look/Theme.h"

#include <QPainter>

namespace tessel::calendar {

ShotPlaceholder::ShotPlaceholder(const QString &name, QWidget *parent) : QWidget(parent), m_name(name)
{
    // Gives accessibility tools the name too, which is otherwise only painted.
    setAccessibleName(name);
}

void ShotPlaceholder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Alone it is the whole picture; inside another view it leaves that view's ground showing.
    if (isWindow()) painter.fillRect(rect(), Theme::ground().resolve(palette()));
    QPen pen(Theme::muted().resolve(palette()), 1.5, Qt::DashLine);
    painter.setPen(pen);
    // The box is inset by 12 on each side, so at the hinted 320 × 160 it measures 296 × 136.
    painter.drawRoundedRect(QRectF(rect()).adjusted(12, 12, -12, -12), Theme::radius, Theme::radius);
    painter.setPen(Theme::ink2().resolve(palette()));
    painter.setFont(Theme::font(Theme::TextStyle::headline));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_name);
}

} // namespace tessel::calendar
