#include "calendar/weather/WeatherCard.h"

#include "calendar/look/Theme.h"

#include <QPainter>

namespace tessel::calendar {

WeatherCard::WeatherCard(int radius, int padding, QWidget *parent) : QWidget(parent), m_radius(radius)
{
    setContentsMargins(padding, padding, padding, padding);
}

void WeatherCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Theme::line().resolve(palette()), 1));
    painter.setBrush(Theme::card().resolve(palette()));
    painter.drawRoundedRect(box, m_radius, m_radius);
}

} // namespace tessel::calendar
