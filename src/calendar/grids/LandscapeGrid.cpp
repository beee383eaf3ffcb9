#include "calendar/grids/LandscapeGrid.h"

#include "calendar/look/Theme.h"

#include <QPainter>

namespace tessel::calendar {

LandscapeGrid::LandscapeGrid(const QDateTime &focus, std::function<void(const Occurrence &)> onOpen,
                             std::function<void()> onToday, std::function<void(const QDateTime &)> onAdd,
                             std::function<void(const QDateTime &)> onFocus, std::optional<int> dayCount,
                             std::optional<int> firstWeekday, bool chrome, bool fitHours,
                             std::function<void(const QDateTime &)> onWeather, int todayPing, QWidget *parent)
    : QWidget(parent), m_focus(focus), m_onOpen(std::move(onOpen)), m_onToday(std::move(onToday)),
      m_onAdd(std::move(onAdd)), m_onFocus(std::move(onFocus)), m_dayCount(dayCount),
      m_firstWeekday(firstWeekday), m_chrome(chrome), m_fitHours(fitHours), m_onWeather(std::move(onWeather)),
      m_todayPing(todayPing)
{
    setObjectName(QStringLiteral("LandscapeGrid"));
}

void LandscapeGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::ground().resolve(palette()));
}

} // namespace tessel::calendar
