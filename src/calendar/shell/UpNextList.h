#pragma once

#include "calendar/shell/UpNext.h"
#include "calendar/weather/WeatherForecast.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace tessel::calendar {

class ChromeText;
class SidebarDayHeader;
class SidebarPill;
class SidebarRow;

// The sidebar's up-next list: today's header always (with "Nothing else today" when today has
// nothing left), and for each later day that has events its header, its all-day pills in a wrapping
// row and its timed rows. Rebuilt whole by `setDays` when anything it shows differs (the days, which
// rows run at `now`, a day's weather); a minute that changes none of them keeps every row. Owned by the
// sidebar's scroll view; main thread.
class UpNextList : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *nothingToday = "Nothing else today";

    explicit UpNextList(std::function<void(const Occurrence &)> onOpen, QWidget *parent = nullptr);

    void setDays(const QList<UpNext::Day> &days, const QDateTime &now);
    [[nodiscard]] QList<SidebarDayHeader *> headers() const { return m_headers; }
    [[nodiscard]] QList<SidebarPill *> pills() const { return m_pills; }
    [[nodiscard]] QList<SidebarRow *> rows() const { return m_rows; }
    [[nodiscard]] ChromeText *emptyToday() const { return m_empty; }

private:
    std::function<void(const Occurrence &)> m_onOpen;
    QList<SidebarDayHeader *> m_headers;
    QList<SidebarPill *> m_pills;
    QList<SidebarRow *> m_rows;
    ChromeText *m_empty = nullptr;
    // What the rows show now, to tell whether a new list changes any of it.
    struct Shown
    {
        QList<UpNext::Day> days;
        QList<bool> running;
        QList<std::optional<WeatherDay>> weather;
        bool operator==(const Shown &) const = default;
    };
    std::optional<Shown> m_shown;
};

} // namespace tessel::calendar
