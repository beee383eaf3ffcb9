#pragma once

#include "calendar/weather/WeatherForecast.h"

#include <QAbstractButton>
#include <QDateTime>

#include <functional>
#include <optional>

namespace tessel::calendar {

// One day's high, low and sky at the trailing end of a day header, from the shared weather store:
// "21°/12°" and the day's symbol, 5 apart, spoken as "Weather, " and the day's spoken line. Without a
// forecast day for its date it hides itself and takes no space; it comes back when the store has one.
// With an action it is a plain button at least 44 high that hands its own date to the action (hint
// "Opens the forecast"); without one it is information only: no focus, no click, no least height.
// Made by the agenda's and the search results' day headers; main thread.
class DayWeatherChip : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int spacing = 5;
    static constexpr int minButtonHeight = 44;
    static constexpr const char *hint = "Opens the forecast";

    DayWeatherChip(const QDateTime &day, std::function<void(const QDateTime &)> onTap = {},
                   QWidget *parent = nullptr);

    [[nodiscard]] QDateTime day() const { return m_day; }
    [[nodiscard]] bool isButton() const { return bool(m_onTap); }
    // The day's weather shown now, if any.
    [[nodiscard]] const std::optional<WeatherDay> &weather() const { return m_weather; }
    [[nodiscard]] QString shownText() const;
    // The text's baseline from the chip's top edge, for headers that line their titles up with it.
    [[nodiscard]] int baseline() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void reread();
    [[nodiscard]] qreal symbolSize() const;

    QDateTime m_day;
    std::function<void(const QDateTime &)> m_onTap;
    std::optional<WeatherDay> m_weather;
    bool m_hidOnItsOwn = false;
};

} // namespace tessel::calendar
