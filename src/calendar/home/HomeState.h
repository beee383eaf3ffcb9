#pragma once

#include "calendar/home/AgendaDaysCache.h"
#include "calendar/home/HomeLayout.h"
#include "calendar/home/Ticks.h"
#include "calendar/model/AgendaDay.h"
#include "calendar/model/CalendarSets.h"
#include "calendar/model/Occurrence.h"
#include "calendar/model/WindowKeys.h"
#include "calendar/rules/HomeCalendar.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QSizeF>

#include <functional>
#include <optional>
#include <utility>

namespace tessel {
class Spring;
}

namespace tessel::calendar {

class CalendarStore;
class InviteStore;
class Notice;

// Everything the home view knows, without a widget: the view's fields (the focused day, the scope and
// the narrow layout's mode, the agenda's days and the strip's pictures, what is selected, which sheet
// is up, how the agenda follows the hand), its six preferences (read from the standard defaults at
// each use and announced when they change), the layout choice, and the operations that move the
// focus and land the agenda. The views read it and call its operations; its scroll requests go out
// as `scrollRequested` one turn of the event loop after they are made.
//
// Owned by the home view (tests make their own over a store); main thread. The calendar store, the
// invitation store and the notice outlive it.
class HomeState : public QObject
{
    Q_OBJECT
public:
    // The five sheets, by their raw texts.
    enum class Sheet { search, settings, notifications, calendars, ask };
    [[nodiscard]] static QString rawValue(Sheet sheet);
    // The sheet with exactly this raw text; none for any other text ("Search" included).
    [[nodiscard]] static std::optional<Sheet> sheetFromRaw(const QString &raw);

    // A request for the new-event sheet: the day (and time) it starts on and the text it starts with.
    // Two targets for the same instant are the same request.
    struct AddTarget
    {
        QDateTime day;
        QString text;
        [[nodiscard]] double id() const { return dateT(day); }
        bool operator==(const AddTarget &other) const { return id() == other.id() && text == other.text; }
    };
    // The day whose forecast sheet is up.
    struct WeatherPick
    {
        QDateTime day;
        [[nodiscard]] double id() const { return dateT(day); }
        bool operator==(const WeatherPick &other) const { return id() == other.id(); }
    };
    enum class ScenePhase { active, inactive, background };

    // What the sideways-phone layout hands the week grid.
    struct GridArguments
    {
        QDateTime focus;
        std::function<void(const Occurrence &)> onOpen;
        std::function<void()> onToday;
        std::function<void(const QDateTime &)> onAdd;
        std::function<void(const QDateTime &)> onFocus;
        std::optional<int> dayCount;
        std::optional<int> firstWeekday;
        bool chrome = true;
        bool fitHours = false;
        std::function<void(const QDateTime &)> onWeather;
        int todayPing = 0;
    };
    // One button of a side rail.
    struct RailItem
    {
        QString label;
        QString systemImage;
        int badge = 0;
        std::function<void()> action;
    };

    // What a test puts in place of the platform's answers and the measured top inset.
    struct PlatformOverride
    {
        HomeLayout::Platform platform;
        qreal topInset = 0;
    };
    static void overridePlatformForTests(std::optional<PlatformOverride> answers);
    [[nodiscard]] static HomeLayout::Platform platform();
    // The top safe-area inset the platform reports: 0 on the desktop.
    [[nodiscard]] static qreal platformTopInset();

    static constexpr const char *expandedKey = "grid.expanded";
    static constexpr const char *weekStartKey = WindowKeys::weekStart;
    static constexpr const char *modeKey = "home.view";
    static constexpr const char *wideViewKey = "wide.view";
    static constexpr const char *sidebarKey = "wide.sidebar";
    static constexpr const char *entryShotKey = "wide.entryOpen.shot";

    static constexpr const char *agendaMode = "agenda";
    static constexpr const char *stripMode = "duzeradez";
    static constexpr const char *yearMode = "year";

    // Where the now row sits when the agenda scrolls to the present: 40% of the way down.
    static constexpr QPointF nowAnchor{0.5, 0.4};
    static constexpr QPointF topAnchor{0.5, 0.0};
    // The bottom inset of the toasts: on a sideways phone, with the now line in view, without it.
    static constexpr int toastInsetCompact = 60;
    static constexpr int toastInsetNowVisible = 66;
    static constexpr int toastInsetNowHidden = 120;
    // The day header's row id: "day|" and the day key.
    [[nodiscard]] static QString dayID(const QString &key);

    // Reads "wide.entryOpen.shot" once, the saved calendar sets once, and rebuilds the agenda.
    // `invites` and `notice` default to the shared ones.
    explicit HomeState(CalendarStore &store, InviteStore *invites = nullptr, Notice *notice = nullptr,
                       QObject *parent = nullptr);
    ~HomeState() override;

    [[nodiscard]] CalendarStore &store() const { return m_store; }
    [[nodiscard]] InviteStore &invites() const { return *m_invites; }
    [[nodiscard]] Notice &notice() const { return *m_notice; }

    // Preferences, read at each call.
    [[nodiscard]] bool expanded() const;
    void setExpanded(bool expanded);
    [[nodiscard]] qint64 weekStart() const;
    [[nodiscard]] QString mode() const;
    void storeMode(const QString &mode);
    [[nodiscard]] QString wideView() const;
    void setWideView(const QString &scope);
    [[nodiscard]] bool sidebarShown() const;
    void setSidebarShown(bool shown);
    // The view's calendar, with "week.start" applied.
    [[nodiscard]] HomeCalendar calendar() const;

    // Layout.
    [[nodiscard]] std::optional<HomeLayout::SizeClass> vsc() const { return platform().verticalSizeClass; }
    [[nodiscard]] bool wide() const { return m_wide; }
    [[nodiscard]] QSizeF size() const { return m_size; }
    // A view under 760 points tall (a laptop screen, a doubled scale): the portrait layout's month
    // grid takes small cells and the "Now" capsule rides in the bottom bar's row where it fits, so the
    // agenda keeps its room.
    static constexpr qreal shortHeight = 760;
    static constexpr int shortRowMin = 33;
    [[nodiscard]] bool isShort() const { return m_size.height() > 0 && m_size.height() < shortHeight; }
    [[nodiscard]] bool mediumSidebar() const { return m_mediumSidebar; }
    void setMediumSidebar(bool shown);
    [[nodiscard]] qreal topInset() const { return m_topInset; }
    void setTopInset(qreal inset);
    [[nodiscard]] bool entryOpen() const { return m_entryOpen; }
    void setEntryOpen(bool open);
    // The size-change handler: stores the size, decides `wide`, and closes the medium layout's
    // sidebar and entry panel when the medium layout is left with the sidebar out.
    void sizeChanged(const QSizeF &size);
    [[nodiscard]] HomeLayout layout() const;
    [[nodiscard]] HomeLayout::Kind layoutKind() const { return layout().kind(); }
    [[nodiscard]] bool touchChrome() const { return layout().touchChrome(); }
    [[nodiscard]] bool sidewaysPhone() const { return layout().sidewaysPhone(); }
    // How far above the bottom edge the toasts sit.
    [[nodiscard]] int toastInset() const;

    // The remaining fields.
    [[nodiscard]] const QList<CalendarSet> &sets() const { return m_sets; }
    void setSets(const QList<CalendarSet> &sets);
    [[nodiscard]] bool naming() const { return m_naming; }
    void setNaming(bool naming);
    [[nodiscard]] QString newSetName() const { return m_newSetName; }
    void setNewSetName(const QString &name) { m_newSetName = name; }
    [[nodiscard]] std::optional<AddTarget> adding() const { return m_adding; }
    void setAdding(const std::optional<AddTarget> &target);
    [[nodiscard]] const QHash<QString, Ticks::Day> &ticks() const { return m_ticks; }
    [[nodiscard]] const QList<QDateTime> &stripDays() const { return m_stripDays; }
    // Whether the agenda list has been shown and handed over its scrolling.
    [[nodiscard]] bool agendaProxy() const { return m_agendaProxy; }
    [[nodiscard]] const QList<AgendaDay> &days() const { return m_days; }
    // The row id the agenda was last asked to scroll to.
    [[nodiscard]] std::optional<QString> position() const { return m_position; }
    [[nodiscard]] bool centered() const { return m_centered; }
    [[nodiscard]] std::optional<QString> topKey() const { return m_topKey; }
    [[nodiscard]] std::optional<QDateTime> gridMonth() const { return m_gridMonth; }
    void setGridMonth(const std::optional<QDateTime> &month);
    [[nodiscard]] QDateTime focus() const { return m_focus; }
    void setFocus(const QDateTime &focus);
    [[nodiscard]] int todayPing() const { return m_todayPing; }
    [[nodiscard]] bool nowVisible() const { return m_nowVisible; }
    void setNowVisible(bool visible);
    [[nodiscard]] std::optional<Occurrence> selected() const { return m_selected; }
    void setSelected(const std::optional<Occurrence> &occurrence);
    [[nodiscard]] std::optional<Sheet> sheet() const { return m_sheet; }
    void setSheet(std::optional<Sheet> sheet);
    [[nodiscard]] std::optional<WeatherPick> weatherDay() const { return m_weatherDay; }
    void setWeatherDay(const std::optional<WeatherPick> &pick);
    [[nodiscard]] bool weatherPrimer() const { return m_weatherPrimer; }
    void setWeatherPrimer(bool shown);
    [[nodiscard]] ScenePhase scenePhase() const { return m_scenePhase; }
    void setScenePhase(ScenePhase phase) { m_scenePhase = phase; }
    [[nodiscard]] std::optional<QDateTime> backgroundedAt() const { return m_backgroundedAt; }
    void setBackgroundedAt(const std::optional<QDateTime> &at) { m_backgroundedAt = at; }
    [[nodiscard]] QString searchSeed() const { return m_searchSeed; }
    void setSearchSeed(const QString &seed) { m_searchSeed = seed; }
    [[nodiscard]] bool userScrolled() const { return m_userScrolled; }
    [[nodiscard]] bool following() const { return m_following; }
    [[nodiscard]] std::optional<QDateTime> pending() const { return m_pending; }
    [[nodiscard]] std::optional<QString> pickedDay() const { return m_pickedDay; }

    // Date navigation.
    void goToday(bool record);
    void pick(const QDateTime &day);
    void shift(int step);
    void stepDays(qint64 days);
    void foldThenPick(const QDateTime &day);
    void setMode(const QString &mode);
    // Opens the sidebar's typed-entry field: the medium layout's sidebar off the desktop when the
    // window is in its band, else the wide sidebar.
    void openEntry();
    // The compact grid's month action: counts "grid.month" and shows the month `step` months from
    // the first of the one shown (so the 31st never overflows).
    void stepGridMonth(int step);

    // The agenda.
    void rebuild();
    // Rebuilds on the next turn of the event loop, once for any number of asks before it.
    void rebuildSoon();
    [[nodiscard]] std::optional<QString> dayKey(const QString &rowID) const;
    void edge(const AgendaDay &day);
    void land();
    void toNow(bool animated);
    // The list's reports: the person moved it by hand; the scroll targets now visible, in order; it
    // was shown.
    void interacting();
    void visibleTargets(const QStringList &ids);
    void agendaAppeared();
    // A tap on an event row or a banner: counts "event.open" and selects it.
    void openEvent(const Occurrence &occurrence);
    // Pull to refresh: counts "agenda.refresh", refreshes the store and the invitations side by side
    // and calls `done` once both have finished.
    void pullToRefresh(std::function<void()> done = {});

    // The sideways-phone layout's grid and rail.
    [[nodiscard]] GridArguments landscapeArguments();
    [[nodiscard]] QList<RailItem> sidewaysRailTop();

signals:
    void preferenceChanged(const QString &key);
    void modeChanged();
    void layoutChanged();
    void daysChanged();
    void stripChanged();
    void focusChanged();
    void gridMonthChanged();
    void todayPingChanged();
    void nowVisibleChanged();
    void entryOpenChanged();
    void selectedChanged();
    void sheetChanged();
    void addingChanged();
    void weatherDayChanged();
    void weatherPrimerChanged();
    void setsChanged();
    void namingChanged();
    // The agenda is to scroll so that `anchor` of the row `id` meets `anchor` of the list.
    void scrollRequested(const QString &id, QPointF anchor, bool animated);

private:
    void defaultsChanged(const QString &key);
    void setDays(const QList<AgendaDay> &days);
    void setPending(const std::optional<QDateTime> &pending) { m_pending = pending; }
    void requestScroll(const QString &id, QPointF anchor, bool animated);
    // The loaded days the agenda lists; none before the first load.
    [[nodiscard]] std::optional<std::pair<QDateTime, QDateTime>> agendaRange() const;

    CalendarStore &m_store;
    InviteStore *m_invites;
    Notice *m_notice;

    bool m_wide = false;
    QSizeF m_size{0, 0};
    bool m_mediumSidebar = false;
    qreal m_topInset = 0;
    bool m_entryOpen = false;
    QList<CalendarSet> m_sets;
    bool m_naming = false;
    QString m_newSetName;
    std::optional<AddTarget> m_adding;
    QHash<QString, Ticks::Day> m_ticks;
    QList<QDateTime> m_stripDays;
    bool m_agendaProxy = false;
    QList<AgendaDay> m_days;
    std::optional<QString> m_position;
    bool m_centered = false;
    bool m_rebuildDue = false; // a rebuild is asked for on the next turn
    std::optional<QString> m_topKey;
    std::optional<QDateTime> m_gridMonth;
    QDateTime m_focus;
    int m_todayPing = 0;
    bool m_nowVisible = true;
    std::optional<Occurrence> m_selected;
    std::optional<Sheet> m_sheet;
    std::optional<WeatherPick> m_weatherDay;
    bool m_weatherPrimer = false;
    ScenePhase m_scenePhase = ScenePhase::active;
    std::optional<QDateTime> m_backgroundedAt;
    QString m_searchSeed;
    bool m_userScrolled = false;
    bool m_following = false;
    std::optional<QDateTime> m_pending;
    std::optional<QString> m_pickedDay;
    AgendaDaysCache m_agendaDays;

    Spring *m_fold = nullptr;
};

} // namespace tessel::calendar
