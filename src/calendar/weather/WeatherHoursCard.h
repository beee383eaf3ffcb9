#pragma once

#include "calendar/weather/WeatherCard.h"
#include "calendar/weather/WeatherForecast.h"

#include <QDateTime>
#include <QList>

class QScrollArea;

namespace tessel::calendar {

// The weather sheet's "Next hours": one 56-pixel column per hour with its name ("Now" first) and sky
// symbol, the temperatures as a line (`HourLine`) lined up with the columns, and each hour's
// temperature below, scrolling sideways without a bar. Spoken as one line. Main thread.
class WeatherHoursCard : public WeatherCard
{
    Q_OBJECT
public:
    static constexpr int columnWidth = 56;
    static constexpr int maxHours = 13;
    static constexpr int lineHeight = 70;

    WeatherHoursCard(const QList<WeatherHour> &hours, QWidget *parent = nullptr);

    // The hours the card shows: those that began at most an hour before `now`, in stored order, at
    // most 13.
    [[nodiscard]] static QList<WeatherHour> shown(const QList<WeatherHour> &hours, const QDateTime &now);
    // The hour alone: "3 PM" where the locale writes AM and PM, else "15".
    [[nodiscard]] static QString hourName(const QDateTime &at);
    [[nodiscard]] int columnCount() const { return int(m_hours.size()); }
    // "Next hours: 3 PM 21° cloudy, …".
    [[nodiscard]] QString spoken() const;
    [[nodiscard]] QScrollArea *scroller() const { return m_scroll; }

private:
    QList<WeatherHour> m_hours;
    QScrollArea *m_scroll = nullptr;
};

} // namespace tessel::calendar
