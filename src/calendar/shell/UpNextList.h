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
// row and its timed rows. Rebuilt whole by `setDays` when its days or a day's weather differ; when
// only which rows run at `now` differs, those rows redraw in place, and a minute that changes none of
// them keeps every row untouched. Fourteen
// busy days hold hundreds of rows: the first screenful is made at once and the rest a batch per turn
// of the event loop, so a load never holds the window up. However late they are made, Tab reaches the
// pills and rows where the list stands, in its order. Owned by the sidebar's scroll view; main thread.
class UpNextList : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *nothingToday = "Nothing else today";
    // Rows and pills made in one turn of the event loop: more than a tall window shows.
    static constexpr int batchRows = 24;

    explicit UpNextList(std::function<void(const Occurrence &)> onOpen, QWidget *parent = nullptr);

    void setDays(const QList<UpNext::Day> &days, const QDateTime &now);
    [[nodiscard]] QList<SidebarDayHeader *> headers() const { return m_headers; }
    [[nodiscard]] QList<SidebarPill *> pills() const { return m_pills; }
    [[nodiscard]] QList<SidebarRow *> rows() const { return m_rows; }
    [[nodiscard]] ChromeText *emptyToday() const { return m_empty; }
    // Whether rows of the last list are still to be made.
    [[nodiscard]] bool building() const { return !m_pending.isEmpty(); }

private:
    // Makes the next batch of the list; schedules the one after while some remain.
    void buildBatch();
    [[nodiscard]] std::function<void()> opener(const Occurrence &occurrence);

    std::function<void(const Occurrence &)> m_onOpen;
    QList<SidebarDayHeader *> m_headers;
    QList<SidebarPill *> m_pills;
    QList<SidebarRow *> m_rows;
    QList<QWidget *> m_controls; // the pills and rows in the list's order, for the Tab order
    ChromeText *m_empty = nullptr;
    // The pieces of the list not made yet, in order; each adds one header, pill row or row.
    QList<std::function<int()>> m_pending;
    int m_generation = 0; // which list a scheduled batch belongs to
    QDateTime m_now;      // the time the rows show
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
