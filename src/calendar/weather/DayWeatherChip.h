#pragma once

#include "calendar/weather/WeatherForecast.h"

#include <QAbstractButton>
#include <QDateTime>

#include <functional>
#include <optional>

namespace tessel::calendar {

// A day's weather in one line: the high and low temperatures and the sky symbol of the forecast the
// weather store holds for that day. With a tap action it is a button at least 44 points high that
// opens the forecast; without one it takes no clicks. Without a forecast for the day it is hidden and
// takes no room. A least stand-in until the weather views are built: it reads the store once, when
// it is made. Main thread.
class DayWeatherChip : public QAbstractButton
{
    Q_OBJECT
public:
    using Tap = std::function<void(const QDateTime &)>;
    static constexpr int minHeight = 44;
    static constexpr int gap = 5;
    static constexpr const char *hint = "Opens the forecast";

    DayWeatherChip(const QDateTime &day, Tap onTap, QWidget *parent = nullptr);

    [[nodiscard]] std::optional<WeatherDay> forecast() const { return m_forecast; }
    [[nodiscard]] QString text() const { return m_text; }
    // The text's baseline from the chip's top edge.
    [[nodiscard]] int baseline() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QDateTime m_day;
    Tap m_onTap;
    std::optional<WeatherDay> m_forecast;
    QString m_text;
};

} // namespace tessel::calendar
