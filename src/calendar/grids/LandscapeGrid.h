#pragma once

#include "calendar/model/Occurrence.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

namespace tessel::calendar {

// The week and day time grid. A least stand-in until the grid is built: it keeps what it was made
// with and paints the theme's ground. Owned by the layout that places it; main thread.
class LandscapeGrid : public QWidget
{
    Q_OBJECT
public:
    LandscapeGrid(const QDateTime &focus, std::function<void(const Occurrence &)> onOpen,
                  std::function<void()> onToday, std::function<void(const QDateTime &)> onAdd,
                  std::function<void(const QDateTime &)> onFocus, std::optional<int> dayCount,
                  std::optional<int> firstWeekday, bool chrome = true, bool fitHours = false,
                  std::function<void(const QDateTime &)> onWeather = {}, int todayPing = 0,
                  QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QDateTime m_focus;
    std::function<void(const Occurrence &)> m_onOpen;
    std::function<void()> m_onToday;
    std::function<void(const QDateTime &)> m_onAdd;
    std::function<void(const QDateTime &)> m_onFocus;
    std::optional<int> m_dayCount;
    std::optional<int> m_firstWeekday;
    bool m_chrome;
    bool m_fitHours;
    std::function<void(const QDateTime &)> m_onWeather;
    int m_todayPing;
};

} // namespace tessel::calendar
