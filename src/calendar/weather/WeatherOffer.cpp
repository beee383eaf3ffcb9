#include "calendar/weather/WeatherOffer.h"

namespace tessel::calendar {

WeatherOffer::WeatherOffer(std::function<void()> onShow, QWidget *parent)
    : QWidget(parent), m_onShow(std::move(onShow))
{
    setObjectName(QStringLiteral("WeatherOffer"));
    setVisible(false);
}

} // namespace tessel::calendar
