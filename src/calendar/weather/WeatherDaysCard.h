#pragma once

#include "calendar/weather/WeatherCard.h"
#include "calendar/weather/WeatherForecast.h"

#include <QDateTime>
#include <QList>

class QScrollArea;

namespace tessel::calendar {

// The weather sheet's "Ten days": one 60-pixel cell for every day of the forecast (however many),
// "Today" or the short weekday, "Dec 12", the sky, the high and the low; the sheet's own day is
// picked out on the accent's soft colour. Scrolls sideways without a bar. Main thread.
class WeatherDaysCard : public WeatherCard
{
    Q_OBJECT
public:
    static constexpr int cellWidth = 60;

    WeatherDaysCard(const QList<WeatherDay> &days, const QDateTime &picked, const QDateTime &now,
                    QWidget *parent = nullptr);

    [[nodiscard]] int cellCount() const { return m_cells; }
    // The index of the picked cell, or -1.
    [[nodiscard]] int pickedIndex() const { return m_picked; }
    [[nodiscard]] QScrollArea *scroller() const { return m_scroll; }

private:
    int m_cells = 0;
    int m_picked = -1;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_pickedCell = nullptr;
};

} // namespace tessel::calendar
