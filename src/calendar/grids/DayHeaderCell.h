#pragma once

#include "calendar/grids/PaintedCell.h"
#include "calendar/weather/WeatherForecast.h"
#include "platform/DynamicColor.h"

#include <QDate>

#include <functional>
#include <optional>

namespace tessel::calendar {

class HeaderWeather;

// One day's title in the week and day grid's header. The wide form: the short weekday over a large
// day number, marked for today (a filled circle) or the focused day (a ring), on the day's tint, with
// the day's weather on the right for today and later days. The compact form: weekday and number on
// one line, today's number on a capsule. Read as one header element named by the full date. Lives on
// the header's sliding strip; main thread.
class DayHeaderCell : public PaintedCell
{
    Q_OBJECT
public:
    struct Look
    {
        QDate day;
        bool compact = false;
        bool today = false;
        bool focused = false;
        DynamicColor tint;
        std::optional<WeatherDay> weather;
        bool operator==(const Look &) const = default;
    };

    static constexpr int wideMinimumHeight = 54;
    static constexpr int compactMinimumHeight = 40;

    DayHeaderCell(const Look &look, std::function<void(const QDate &)> onWeather, QWidget *parent = nullptr);

    [[nodiscard]] const Look &look() const { return m_look; }
    [[nodiscard]] HeaderWeather *weather() const { return m_weather; }
    // The height the form asks for.
    [[nodiscard]] static int idealHeight(bool compact);
    // The weekday as the cell writes it: the locale's short name, upper-cased.
    [[nodiscard]] static QString weekday(const QDate &day);

protected:
    void render(QPainter &painter) const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void paintWide(QPainter &painter) const;
    void paintCompact(QPainter &painter) const;

    Look m_look;
    HeaderWeather *m_weather = nullptr;
};

} // namespace tessel::calendar
