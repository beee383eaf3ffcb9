#pragma once

#include "calendar/grids/PaintedCell.h"
#include "calendar/weather/WeatherForecast.h"

#include <QDate>

#include <functional>

namespace tessel::calendar {

// The weather of a day in the week and day grid's wide header: the high and the low over the day's
// weather symbol, read as one element ("Weather, Sunny, high 21°, low 12°"). With an action it is a
// button over its whole rectangle that opens the forecast, with a tooltip naming the chance of rain.
// Owned by its header cell; main thread.
class HeaderWeather : public PaintedCell
{
    Q_OBJECT
public:
    static constexpr double symbolSize = 22;

    HeaderWeather(const QDate &day, const WeatherDay &weather, std::function<void(const QDate &)> onWeather,
                  QWidget *parent = nullptr);

    // The size the column takes.
    [[nodiscard]] QSize sizeHint() const override;
    // The tooltip's text for a forecast day: "Sunny, high 21°, low 12°, 35% chance of rain. Click for
    // the forecast."
    [[nodiscard]] static QString tip(const WeatherDay &weather);
    [[nodiscard]] bool clickable() const { return m_clickable; }

protected:
    void render(QPainter &painter) const override;

private:
    WeatherDay m_weather;
    bool m_clickable = false;
};

} // namespace tessel::calendar
