#pragma once

#include "calendar/weather/WeatherForecast.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

namespace tessel::calendar {

// The head of one day of the sidebar's up-next list: "TODAY", "TOMORROW" or the weekday in capitals,
// then the numeric date ("12/10/26" in the United States), in `todayInk` for today and muted after;
// and at the trailing edge the day's high and low with its weather symbol when the weather store has
// a fresh forecast for it. Read as one header. Owned by the up-next list; main thread.
class SidebarDayHeader : public QWidget
{
    Q_OBJECT
public:
    SidebarDayHeader(const QDateTime &day, int index, const QDateTime &now, QWidget *parent = nullptr);

    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] QString date() const { return m_date; }
    [[nodiscard]] std::optional<WeatherDay> weather() const { return m_weather; }
    [[nodiscard]] QString weatherLabel() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_index;
    QString m_name;
    QString m_date;
    std::optional<WeatherDay> m_weather;
};

} // namespace tessel::calendar
