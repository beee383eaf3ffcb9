#pragma once

#include "calendar/shell/UpNext.h"
#include "calendar/weather/WeatherForecast.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

namespace tessel::calendar {

class ChromeText;
class FlowRow;
class MoreButton;
class SidebarDayHeader;
class SidebarPill;
class SidebarRow;

// The sidebar's up-next list: today's header always (with "Nothing else today" when today has
// nothing left), and for each later day that has events its header, its all-day pills in a wrapping
// row and its timed rows. A day shows at most `dayPills` pills and `dayRows` rows at first, each kind
// with a "+N more" line after it that shows as many again each time it is pressed (Return, Space or a
// click), so a day of thousands of events makes a screenful of widgets, not thousands; what a day has
// shown stays shown while the list is rebuilt with that day in it. Rebuilt whole by `setDays` when its
// days or a day's weather differ; when only which rows run at `now` differs, those rows redraw in
// place, and a minute that changes none of them keeps every row untouched. Fourteen busy days hold
// hundreds of rows: the first screenful is made at once and the rest a batch per turn of the event
// loop, so a load never holds the window up. However late they are made, Tab reaches the pills, rows
// and "more" lines where the list stands, in its order. Owned by the sidebar's scroll view; main
// thread.
class UpNextList : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *nothingToday = "Nothing else today";
    // Rows and pills made in one turn of the event loop: more than a tall window shows.
    static constexpr int batchRows = 24;
    // What one day shows before its "+N more" line, and what each press of it adds.
    static constexpr int dayRows = 24;
    static constexpr int dayPills = 8;

    explicit UpNextList(std::function<void(const Occurrence &)> onOpen, QWidget *parent = nullptr);

    void setDays(const QList<UpNext::Day> &days, const QDateTime &now);
    [[nodiscard]] QList<SidebarDayHeader *> headers() const { return m_headers; }
    [[nodiscard]] QList<SidebarPill *> pills() const { return m_pills; }
    [[nodiscard]] QList<SidebarRow *> rows() const { return m_rows; }
    // The "+N more" lines standing now, in the list's order.
    [[nodiscard]] QList<MoreButton *> moreButtons() const;
    [[nodiscard]] ChromeText *emptyToday() const { return m_empty; }
    // Whether rows of the last list are still to be made.
    [[nodiscard]] bool building() const { return !m_pending.isEmpty(); }

private:
    // How much of one day is shown: its pills and its rows.
    struct Shown
    {
        int pills = dayPills;
        int rows = dayRows;
    };
    // What a day's shown rows and pills are kept under: its date.
    [[nodiscard]] static qint64 dayKey(const UpNext::Day &day);
    // Makes the next batch of the list; schedules the one after while some remain.
    void buildBatch();
    [[nodiscard]] std::function<void()> opener(const Occurrence &occurrence);
    [[nodiscard]] SidebarPill *makePill(const Occurrence &occurrence, QWidget *holder);
    // `unshown`: what the row tells of its series' starts left out that day (`UnshownStarts`).
    [[nodiscard]] SidebarRow *makeRow(const Occurrence &occurrence, qint64 unshown);
    // The "+N more" line after a day's pills, in their flow, and after its rows, in the column.
    void addPillsMore(qint64 day, const QList<Occurrence> &allDay, QWidget *holder, FlowRow *flow);
    void addRowsMore(qint64 day, const QList<Occurrence> &timed);
    // The controls of a press's newly shown pills or rows go where its line stood in the Tab order; the
    // line moves behind them, or goes when nothing is left, handing the focus to the first of them.
    void revealed(MoreButton *more, const QList<QWidget *> &made, qsizetype left);
    void placeControls();

    std::function<void(const Occurrence &)> m_onOpen;
    QList<SidebarDayHeader *> m_headers;
    QList<SidebarPill *> m_pills;
    QList<SidebarRow *> m_rows;
    QList<QWidget *> m_controls; // the pills, rows and "more" lines in the list's order, for the Tab order
    ChromeText *m_empty = nullptr;
    // The pieces of the list not made yet, in order; each adds one header, pill row, row or line.
    QList<std::function<int()>> m_pending;
    int m_generation = 0;           // which list a scheduled batch belongs to
    QDateTime m_now;                // the time the rows show
    QHash<qint64, Shown> m_shownOf; // by the day's Julian day, for the days a press showed more of
    // What the rows show now, to tell whether a new list changes any of it.
    struct Showing
    {
        QList<UpNext::Day> days;
        QList<bool> running;
        QList<std::optional<WeatherDay>> weather;
        bool operator==(const Showing &) const = default;
    };
    std::optional<Showing> m_showing;
};

} // namespace tessel::calendar
