#pragma once

#include "calendar/grids/AllDayLayout.h"
#include "calendar/grids/GridDays.h"
#include "calendar/grids/GridLanes.h"
#include "calendar/grids/GridPaging.h"
#include "calendar/grids/GridPrefs.h"
#include "calendar/grids/GridZone.h"
#include "calendar/grids/PageGeometry.h"
#include "calendar/menus/CMItem.h"
#include "calendar/model/Occurrence.h"
#include "calendar/model/OccurrenceList.h"
#include "platform/DynamicColor.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace tessel::calendar {

class CalendarStore;

// Everything the week and day grid decides without a window: its inputs, the preferences it reads,
// its view state, the page it lays out, the paging, the hour scale, the timed and all-day
// selections, the second zone, the day tints and the event popover's state, under the names the
// grid's pieces use (`LandscapeGrid::lanes`, `LandscapeGrid::allDaySegments`). `LandscapeGrid`
// inherits it and draws what it says; tests drive it alone. Made with the grid and dropped with it;
// main thread.
class LandscapeRules
{
public:
    using Lane = GridLanes::Lane;
    using LaneMap = GridLanes::LaneMap;
    using AllDaySegment = AllDayLayout::AllDaySegment;
    using PageSeen = GridPaging::PageSeen;

    static constexpr double gutter = 54;

    // What the owner hands the grid; see `LandscapeGrid`.
    struct Inputs
    {
        QDate focus;
        std::function<void(const Occurrence &)> onOpen;
        std::function<void()> onToday;
        std::function<void(const QDateTime &)> onAdd;
        std::function<void(const QDate &)> onFocus;
        std::optional<int> dayCount;
        std::optional<int> firstWeekday;
        bool chrome = true;
        bool fitHours = false;
        std::function<void(const QDate &)> onWeather;
        int todayPing = 0;
    };

    LandscapeRules(CalendarStore &store, Inputs inputs);
    virtual ~LandscapeRules();
    LandscapeRules(const LandscapeRules &) = delete;
    LandscapeRules &operator=(const LandscapeRules &) = delete;

    [[nodiscard]] CalendarStore &store() const { return m_store; }
    [[nodiscard]] const Inputs &inputs() const { return m_inputs; }
    [[nodiscard]] QDate focus() const { return m_inputs.focus; }
    [[nodiscard]] bool fitHours() const { return m_inputs.fitHours; }
    [[nodiscard]] bool chrome() const { return m_inputs.chrome; }
    [[nodiscard]] int todayPing() const { return m_inputs.todayPing; }
    [[nodiscard]] const GridPrefs &prefs() const { return m_prefs; }
    // Reads the preferences again; answers whether they changed.
    bool reloadPrefs();

    // The owner moved its focus: pages by sliding or at once (the focus watch).
    void focusChanged(const QDate &focus);
    // The owner raised its counter: `start` is cleared and the row to bring to the top is returned;
    // none when the counter did not change.
    std::optional<int> todayPinged(int ping);
    // The first scroll's row, once per grid; none afterwards.
    std::optional<int> takeFirstScroll();
    [[nodiscard]] bool scrolled() const { return m_scrolled; }

    // The page laid out in a grid `width` wide.
    [[nodiscard]] PageGeometry pageFor(double width) const;
    [[nodiscard]] QDate firstDay(const QDate &date, int count) const;
    void commitWindow(const QDate &first, int count);
    [[nodiscard]] GridPaging &paging() { return m_paging; }
    [[nodiscard]] const GridPaging &paging() const { return m_paging; }
    [[nodiscard]] std::optional<QDate> start() const { return m_paging.start(); }
    [[nodiscard]] PageSeen pageSeen() const { return m_paging.pageSeen(); }

    // The hour scale.
    [[nodiscard]] double viewport() const { return m_viewport; }
    void setViewport(double height) { m_viewport = height; }
    [[nodiscard]] int hoursToShow() const;
    [[nodiscard]] double hourHeight() const;
    [[nodiscard]] double hourH() const;
    [[nodiscard]] double trailing() const;
    [[nodiscard]] static double wallHours(const QDateTime &date, bool endOfDay);
    [[nodiscard]] bool nearNow(int hour, bool todayInView) const;

    // The zone days are cut in: the system's, read again at each layout pass (`followZone`).
    [[nodiscard]] const QTimeZone &zone() const { return m_zone; }
    // Reads the system's zone; answers whether it changed.
    bool followZone();
    // The store's occurrences filed by day, filed again when the store publishes a new list.
    [[nodiscard]] const GridDays &days() const;

    // The timed events of a column.
    [[nodiscard]] QList<Occurrence> timed(const QDate &day) const;
    [[nodiscard]] static LaneMap lanes(const QList<Occurrence> &timed);
    [[nodiscard]] static QString placeLine(const QString &place);

    // The all-day row.
    [[nodiscard]] QList<Occurrence> allDay(const QDate &day) const;
    [[nodiscard]] static QList<AllDaySegment> allDaySegments(const QList<QList<Occurrence>> &days,
                                                             int dayCount);

    // The second zone.
    [[nodiscard]] std::optional<QTimeZone> secondZone() const;
    [[nodiscard]] static QString gmt(const QTimeZone &zone, const QDateTime &at);
    [[nodiscard]] static const QList<GridZone::Choice> &zoneChoices();
    [[nodiscard]] QList<CMItem::Section> zoneMenu() const;

    // The tint behind a day; with `today` given, as of that day (a layout pass reads the clock once).
    [[nodiscard]] DynamicColor dayTint(const QDate &date) const;
    [[nodiscard]] DynamicColor dayTint(const QDate &date, const QDate &today) const;

    // The event popover: which occurrence it shows (none: closed) and whether as the editor.
    [[nodiscard]] const std::optional<Occurrence> &popped() const { return m_popped; }
    [[nodiscard]] bool editing() const { return m_editing; }
    [[nodiscard]] const std::optional<QString> &hovered() const { return m_hovered; }
    void setHovered(const std::optional<QString> &id) { m_hovered = id; }
    // A click on a block: the card in the popover in wide mode, else the owner opens it.
    void clickBlock(const Occurrence &occurrence);
    // A double click on a block: in wide mode the editor when the event can be edited, else the card.
    void doubleClickBlock(const Occurrence &occurrence, bool canEdit);
    // The editor's Details: the same popover shows the card.
    void showCard();
    // The popover closed (dismissed, the editor's Done, the event menu's Get Info).
    void closePopover();
    // The floating today button: `start` goes, then the owner goes to today.
    void goToday();

protected:
    // The popover's state changed.
    virtual void popoverChanged() {}
    // `start` changed: the grid lays itself out again.
    virtual void startChanged() {}
    // A slide begins: the neighbouring pages must be laid out now.
    virtual void slideBegins() {}

private:
    CalendarStore &m_store;
    Inputs m_inputs;
    GridPrefs m_prefs;
    GridPaging m_paging;
    double m_viewport = 0;
    bool m_scrolled = false;
    std::optional<Occurrence> m_popped;
    bool m_editing = false;
    std::optional<QString> m_hovered;
    QTimeZone m_zone;
    mutable GridDays m_days;
    mutable OccurrenceList m_daysOf; // the published list `m_days` was made from
    mutable bool m_daysStale = true;
};

} // namespace tessel::calendar
