/*
 * Holds the home view's state and moves its focus and agenda, leaving widgets to answer its
 * signals. Setters store a field and announce it, while preferences are written to the standard
 * defaults and come back through `defaultsChanged`. Date navigation sets the focus, notes a
 * pending landing and asks the store for the days around it. `rebuild` turns the loaded days into
 * the agenda and ends in `land`, which asks for the scroll once the pending day is loaded. Landing
 * stops the focus from following the list until the person scrolls by hand again.
 */
#include "calendar/home/HomeState.h"

#include "calendar/invites/InviteStore.h"
#include "calendar/rules/Agenda.h"
#include "calendar/settings/LaunchClock.h"
#include "calendar/shell/Notice.h"
#include "calendar/store/CalendarStore.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "platform/Spring.h"

#include <QMetaObject>

#include <memory>

namespace tessel::calendar {

namespace {
// One slot shared by `platform` and `platformTopInset`; as a function-local static it is built on
// first use, whatever the order of static initialisation.
std::optional<HomeState::PlatformOverride> &homePlatformOverride()
{
    static std::optional<HomeState::PlatformOverride> answers;
    return answers;
}

// The home view's one spring: response 0.5 s, damping fraction 0.85.
Spring::Motion homeSpring()
{
    return Spring::Motion::response(0.5, 0.85);
}

// Row ids are one of these prefixes, the day key and, for some rows, a further "|" part. `dayKey`
// undoes them, so a new kind of prefixed row needs its prefix in that function's list too.
const QString homeDayPrefix = QStringLiteral("day|");
const QString homeBannerPrefix = QStringLiteral("ban|");
const QString homeEmptyPrefix = QStringLiteral("empty|");
const QString homeMorePrefix = QStringLiteral("more|");
} // namespace

QString HomeState::rawValue(Sheet sheet)
{
    switch (sheet) {
    case Sheet::search:
        return QStringLiteral("search");
    case Sheet::settings:
        return QStringLiteral("settings");
    case Sheet::notifications:
        return QStringLiteral("notifications");
    case Sheet::calendars:
        return QStringLiteral("calendars");
    case Sheet::ask:
        return QStringLiteral("ask");
    }
    // Reached only by a value outside the enum; the empty text then matches no sheet in
    // `sheetFromRaw`.
    return {};
}

// Inverts `rawValue` by trying each sheet in the list, so the texts are written in one place. A
// sheet added to the enum must join this list as well, or its text gives none.
std::optional<HomeState::Sheet> HomeState::sheetFromRaw(const QString &raw)
{
    for (Sheet sheet : {Sheet::search, Sheet::settings, Sheet::notifications, Sheet::calendars, Sheet::ask}) {
        if (rawValue(sheet) == raw) return sheet;
    }
    return std::nullopt;
}

void HomeState::overridePlatformForTests(std::optional<PlatformOverride> answers)
{
    homePlatformOverride() = std::move(answers);
}

HomeLayout::Platform HomeState::platform()
{
    if (homePlatformOverride()) return homePlatformOverride()->platform;
    return HomeLayout::Platform{Platform::isMac(), Platform::isPhone(), std::nullopt};
}

qreal HomeState::platformTopInset()
{
    return homePlatformOverride() ? homePlatformOverride()->topInset : 0;
}

QString HomeState::dayID(const QString &key)
{
    return homeDayPrefix + key;
}

HomeState::HomeState(CalendarStore &store, InviteStore *invites, Notice *notice, QObject *parent)
    : QObject(parent), m_store(store), m_invites(invites ? invites : &InviteStore::shared()),
      m_notice(notice ? notice : &Notice::shared()), m_focus(Clock::now()), m_fold(new Spring(this))
{
    // Assigned directly, not through the setters: nothing is announced during construction.
    m_entryOpen = Defaults::standard().boolOr(QLatin1String(entryShotKey), false);
    m_sets = CalendarSets::saved();
    connect(&Defaults::standard(), &Defaults::changed, this, &HomeState::defaultsChanged);
    // The store's completed loads, the declined switch and the mode each rebuild the agenda; in the
    // day-strip mode so does a new focus, which the strip keeps listed. The store counts a load
    // before it calls itself loaded, so the first load is heard by its loaded flag. A load's agenda is
    // built on the next turn of the event loop, once, apart from the grids and the sidebar the same
    // load redraws: a large calendar's load then never makes one long turn of all of them.
    connect(&m_store, &CalendarStore::loadCountChanged, this, &HomeState::rebuildSoon);
    connect(&m_store, &CalendarStore::loadedChanged, this, &HomeState::rebuildSoon);
    connect(&m_store, &CalendarStore::showDeclinedChanged, this, &HomeState::rebuild);
    // Connected here, ahead of any view that connects after construction. Qt calls slots in the
    // order of connection, so such a view hears `modeChanged` with the agenda already rebuilt.
    connect(this, &HomeState::modeChanged, this, &HomeState::rebuild);
    connect(this, &HomeState::focusChanged, this, [this] {
        if (mode() == QLatin1String(stripMode)) rebuild();
    });
    rebuild();
}

HomeState::~HomeState() = default;

// Passes on only the keys listed here, which leaves out "wide.entryOpen.shot": that one counts at
// construction alone. For the mode key, `preferenceChanged` goes out before `modeChanged`, and the
// latter triggers the rebuild.
void HomeState::defaultsChanged(const QString &key)
{
    for (const char *own : {expandedKey, weekStartKey, modeKey, wideViewKey, sidebarKey}) {
        if (key != QLatin1String(own)) continue;
        emit preferenceChanged(key);
        if (key == QLatin1String(modeKey)) emit modeChanged();
        return;
    }
}

bool HomeState::expanded() const
{
    return Defaults::standard().boolOr(QLatin1String(expandedKey), true);
}

// Emits nothing itself; listeners hear of the change when the defaults report the key to
// `defaultsChanged`. The other preference setters work the same way.
void HomeState::setExpanded(bool expanded)
{
    Defaults::standard().setValue(QLatin1String(expandedKey), expanded);
}

qint64 HomeState::weekStart() const
{
    return Defaults::standard().intOr(QLatin1String(weekStartKey), 0);
}

QString HomeState::mode() const
{
    return Defaults::standard().stringOr(QLatin1String(modeKey), QLatin1String(agendaMode));
}

void HomeState::storeMode(const QString &mode)
{
    Defaults::standard().setValue(QLatin1String(modeKey), mode);
}

QString HomeState::wideView() const
{
    return Defaults::standard().stringOr(QLatin1String(wideViewKey), QStringLiteral("week"));
}

void HomeState::setWideView(const QString &scope)
{
    Defaults::standard().setValue(QLatin1String(wideViewKey), scope);
}

bool HomeState::sidebarShown() const
{
    return Defaults::standard().boolOr(QLatin1String(sidebarKey), true);
}

void HomeState::setSidebarShown(bool shown)
{
    Defaults::standard().setValue(QLatin1String(sidebarKey), shown);
}

// Made afresh at each call, so a changed week start counts from the next call on without any
// cached calendar to reset.
HomeCalendar HomeState::calendar() const
{
    return HomeCalendar::current(weekStart());
}

void HomeState::setMediumSidebar(bool shown)
{
    // An equal value announces nothing, so a listener may write back what it has just read without
    // starting a loop. The other setters with this check rely on the same rule.
    if (m_mediumSidebar == shown) return;
    m_mediumSidebar = shown;
    emit layoutChanged();
}

void HomeState::setTopInset(qreal inset)
{
    if (m_topInset == inset) return;
    m_topInset = inset;
    emit layoutChanged();
}

void HomeState::setEntryOpen(bool open)
{
    if (m_entryOpen == open) return;
    m_entryOpen = open;
    emit entryOpenChanged();
}

void HomeState::sizeChanged(const QSizeF &size)
{
    m_size = size;
    // Taken after `m_size` is stored, since `layout` copies it. The copy still carries the earlier
    // `m_wide`, which is why the new choice is handed to `mediumFor` separately.
    const HomeLayout rules = layout();
    m_wide = rules.wideFor(size.width());
    if (!rules.mediumFor(size.width(), m_wide) && m_mediumSidebar) {
        // Set directly so that the size, the width choice and the sidebar share the one
        // `layoutChanged` below.
        m_mediumSidebar = false;
        setEntryOpen(false);
    }
    emit layoutChanged();
}

HomeLayout HomeState::layout() const
{
    return HomeLayout{platform(), m_size, m_wide};
}

int HomeState::toastInset() const
{
    if (vsc() == HomeLayout::SizeClass::compact) return toastInsetCompact;
    return m_nowVisible ? toastInsetNowVisible : toastInsetNowHidden;
}

void HomeState::setSets(const QList<CalendarSet> &sets)
{
    if (m_sets == sets) return;
    m_sets = sets;
    emit setsChanged();
}

void HomeState::setNaming(bool naming)
{
    if (m_naming == naming) return;
    m_naming = naming;
    emit namingChanged();
}

// Has no equality check: asking again for the same target is still announced. `setSelected` and
// `setWeatherDay` do likewise.
void HomeState::setAdding(const std::optional<AddTarget> &target)
{
    m_adding = target;
    emit addingChanged();
}

void HomeState::setGridMonth(const std::optional<QDateTime> &month)
{
    if (m_gridMonth == month) return;
    m_gridMonth = month;
    emit gridMonthChanged();
}

void HomeState::setFocus(const QDateTime &focus)
{
    // QDateTime compares instants, so the same moment given in another time zone counts as
    // unchanged.
    if (m_focus == focus) return;
    m_focus = focus;
    emit focusChanged();
}

void HomeState::setNowVisible(bool visible)
{
    if (m_nowVisible == visible) return;
    m_nowVisible = visible;
    emit nowVisibleChanged();
}

void HomeState::setSelected(const std::optional<Occurrence> &occurrence)
{
    m_selected = occurrence;
    emit selectedChanged();
}

void HomeState::setSheet(std::optional<Sheet> sheet)
{
    if (m_sheet == sheet) return;
    m_sheet = sheet;
    emit sheetChanged();
}

void HomeState::setWeatherDay(const std::optional<WeatherPick> &pick)
{
    m_weatherDay = pick;
    emit weatherDayChanged();
}

void HomeState::setWeatherPrimer(bool shown)
{
    if (m_weatherPrimer == shown) return;
    m_weatherPrimer = shown;
    emit weatherPrimerChanged();
}

// Date navigation ------------------------------------------------------------------------------------

void HomeState::goToday(bool record)
{
    if (record) Usage::record(Usage::Feature::today);
    const QDateTime now = Clock::now();
    // Dropped because today needs no picked day; later rebuilds outside the strip then include no
    // extra day.
    m_pickedDay.reset();
    setFocus(now);
    // A running count rather than a flag, so every call is a fresh change to listeners even when
    // the day shown stays the same.
    ++m_todayPing;
    emit todayPingChanged();
    setGridMonth(std::nullopt);
    // Set before the store is asked, so a load that follows finds it. If today is already loaded,
    // `land` below uses it at once; otherwise it waits for the rebuild after the load.
    setPending(now);
    m_store.ensureWindow(Agenda::startOfDay(now, QTimeZone::systemTimeZone()));
    land();
}

void HomeState::pick(const QDateTime &day)
{
    Usage::record(Usage::Feature::gridDay);
    setFocus(day);
    const HomeCalendar cal = calendar();
    // Today is handed to `goToday`, so the agenda lands on the now row instead of a day header. It
    // passes false because the tap has already been counted as a grid day.
    if (cal.sameDay(day, Clock::now())) {
        goToday(false);
        return;
    }
    // The picked day and the pending landing must both be in place before `rebuild`: it passes the
    // first to the agenda's build as the day to include, and its closing `land` reads the second.
    m_pickedDay = cal.key(day);
    setPending(day);
    m_store.ensureWindow(day);
    rebuild();
}

// Moves the focus by one unit of the wide view's scope, then goes through `pick`, so the agenda
// follows and today is treated as today. A quarter is three months: a step of -1 moves by -3.
void HomeState::shift(int step)
{
    const HomeCalendar cal = calendar();
    const QString scope = wideView();
    std::optional<QDateTime> next;
    if (scope == QLatin1String("day")) {
        next = cal.addDays(m_focus, step);
    } else if (scope == QLatin1String("month")) {
        next = cal.addMonths(m_focus, step);
    } else if (scope == QLatin1String("quarter")) {
        next = cal.addMonths(m_focus, 3 * step);
    } else if (scope == QLatin1String("year")) {
        next = cal.addYears(m_focus, step);
    } else {
        // Any other scope counts as a week and lands on a week's first day. With weeks starting on
        // Monday, a focus on Wednesday the 12th goes back to Monday the 10th, and a step of 1
        // gives Monday the 17th.
        next = cal.addDays(cal.startOfWeek(m_focus).value_or(m_focus), qint64(7) * step);
    }
    if (!next) return;
    setGridMonth(std::nullopt);
    pick(*next);
}

void HomeState::stepDays(qint64 days)
{
    const std::optional<QDateTime> next = calendar().addDays(m_focus, days);
    if (!next) return;
    setGridMonth(std::nullopt);
    pick(*next);
}

void HomeState::foldThenPick(const QDateTime &day)
{
    if (!expanded()) {
        pick(day);
        return;
    }
    setExpanded(false);
    // The grid folds first; the agenda moves once the fold is logically complete.
    m_fold->start(
        0, 1, homeSpring(), [](double) {}, [this, day] { pick(day); });
}

// Counts the chosen view, then stores it. Text that is neither the strip nor the year is counted
// as the agenda but stored as given.
void HomeState::setMode(const QString &mode)
{
    if (mode == QLatin1String(stripMode))
        Usage::record(Usage::Feature::viewDuzEradez);
    else if (mode == QLatin1String(yearMode))
        Usage::record(Usage::Feature::viewYear);
    else
        Usage::record(Usage::Feature::viewAgenda);
    storeMode(mode);
}

// The agenda -----------------------------------------------------------------------------------------

void HomeState::openEntry()
{
    if (m_wide && m_size.width() < HomeLayout::wideWidth && !platform().isMac)
        setMediumSidebar(true);
    else
        setSidebarShown(true);
    setEntryOpen(true);
}

void HomeState::stepGridMonth(int step)
{
    Usage::record(Usage::Feature::gridMonth);
    // With no month browsed to, it starts from the focus. The conversion to the calendar's zone
    // comes before the date is read, because an instant close to midnight can fall in a different
    // month elsewhere.
    const QDate shown = m_gridMonth.value_or(m_focus).toTimeZone(calendar().zone).date();
    const QDate base(shown.year(), shown.month(), 1);
    setGridMonth(base.addMonths(step).startOfDay(calendar().zone));
}

void HomeState::setDays(const QList<AgendaDay> &days)
{
    // A rebuild that yields the same days stays silent, so the views are not made to redraw.
    if (m_days == days) return;
    m_days = days;
    emit daysChanged();
}

// The flag folds several asks into one: a load that changes both the count and the loaded flag
// leads to one rebuild. A direct `rebuild` in the meantime clears the flag, and the queued call
// then does nothing.
void HomeState::rebuildSoon()
{
    if (m_rebuildDue) return;
    m_rebuildDue = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_rebuildDue) rebuild();
        },
        Qt::QueuedConnection);
}

std::optional<CalendarStore::Range> HomeState::agendaRange() const
{
    if (!m_store.loaded()) return std::nullopt;
    // The agenda runs over one stretch of loaded days, never across days between spans that are not
    // loaded: the one the focused day lies in, else the window's.
    if (const std::optional<CalendarStore::Range> focused = m_store.loadedSpans().spanAt(m_focus))
        return focused;
    return m_store.loadedRange();
}

void HomeState::rebuild()
{
    m_rebuildDue = false;
    const std::optional<CalendarStore::Range> range = agendaRange();
    // Without loaded days the agenda is emptied and a pending landing is left alone, to be met by
    // a later rebuild.
    if (!range) {
        setDays({});
        return;
    }
    const OccurrenceList &occurrences = m_store.occurrences();
    const QDateTime now = Clock::now();
    const HomeCalendar cal = calendar();
    const bool showDeclined = m_store.showDeclined();
    const bool strip = mode() == QLatin1String(stripMode);
    const std::optional<QString> include = strip ? std::optional<QString>(cal.key(m_focus)) : m_pickedDay;
    setDays(
        m_agendaDays.build(occurrences, range->first, range->second, now, cal.zone, showDeclined, include));
    if (strip) {
        // The pictures and strip days are filled after `setDays` has announced its change, so
        // whatever draws them should wait for `stripChanged`.
        m_ticks = Ticks::build(occurrences, cal.zone, showDeclined);
        QList<QDateTime> stripDays;
        std::optional<QDateTime> day = cal.startOfDay(range->first);
        // The range's end is exclusive: from the 1st to the 4th at midnight lists the 1st, 2nd and
        // 3rd. Stepping goes through the calendar, not by 86400 seconds, as days with a clock
        // change are shorter or longer.
        while (day && day->isValid() && *day < range->second) {
            stripDays.append(*day);
            day = cal.addDays(*day, 1);
        }
        m_stripDays = stripDays;
        emit stripChanged();
    }
    if (!m_centered && !m_days.isEmpty()) {
        // Set before the call is queued, so another rebuild in the same turn cannot ask for a
        // second centring. The queued turn lets the list take up the new days before it has to
        // scroll.
        m_centered = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                toNow(false);
                QMetaObject::invokeMethod(
                    this, [] { LaunchClock::agendaCentered(); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }
    // Comes after the centring is queued; queued calls run in order, so the scroll to a pending
    // day is asked for last and prevails.
    land();
}

// Finds the day a row belongs to. For prefixed ids it cuts the text: "ban|K|S" becomes "K|S", then
// "K". Other ids are looked up among the current rows, so a row no longer listed gives none.
std::optional<QString> HomeState::dayKey(const QString &rowID) const
{
    if (rowID == AgendaDay::nowID) return calendar().key(Clock::now());
    // A day's later banner strips add where they start after its key.
    for (const QString &prefix : {homeDayPrefix, homeBannerPrefix, homeEmptyPrefix, homeMorePrefix}) {
        if (rowID.startsWith(prefix)) return rowID.mid(prefix.size()).section(QLatin1Char('|'), 0, 0);
    }
    for (const AgendaDay &day : m_days) {
        for (const AgendaDay::Row &row : day.rows) {
            if (row.id() == rowID) return day.key;
        }
    }
    return std::nullopt;
}

void HomeState::edge(const AgendaDay &day)
{
    const std::optional<CalendarStore::Range> range = agendaRange();
    if (!range || m_days.isEmpty()) return;
    const bool last = day.key == m_days.last().key;
    const bool first = day.key == m_days.first().key;
    const CalendarStore::Range covered = *range;
    // The end is exclusive, so stepping back a day's worth of seconds aims at the last loaded day
    // rather than past it.
    if (last) m_store.ensureWindow(covered.second.addSecs(-86400));
    // Earlier days are asked for only after a scroll by hand; the list merely appearing at its top
    // does not extend the window backwards.
    if (first && m_userScrolled) m_store.ensureWindow(covered.first);
}

// Safe to call at any time: it does nothing until a target is pending and lies within the loaded
// stretch, end excluded.
void HomeState::land()
{
    const std::optional<CalendarStore::Range> range = agendaRange();
    if (!m_pending || !range) return;
    const QDateTime target = *m_pending;
    if (!(target >= range->first && target < range->second)) return;
    // Cleared before queueing, so one request scrolls once. Following is turned off as well, or
    // the rows passing by during the scroll would pull the focus off the chosen day through
    // `visibleTargets`.
    m_pending.reset();
    m_following = false;
    QMetaObject::invokeMethod(
        this,
        [this, target] {
            if (Agenda::key(target, QTimeZone::systemTimeZone()) ==
                Agenda::key(Clock::now(), QTimeZone::systemTimeZone())) {
                toNow(true);
                return;
            }
            // Reads `m_days` when the call runs, not when it was queued, so the section is looked
            // up in the rows then listed.
            const std::optional<QString> key = Agenda::section(target, m_days, calendar().zone);
            if (key) requestScroll(dayID(*key), topAnchor, true);
        },
        Qt::QueuedConnection);
}

void HomeState::toNow(bool animated)
{
    requestScroll(AgendaDay::nowID, nowAnchor, animated);
}

// Emits at once; the wait of one turn is made by `land`, `rebuild` and `agendaAppeared`, which
// queue their calls. The position is stored first, so a listener already reads the new one.
void HomeState::requestScroll(const QString &id, QPointF anchor, bool animated)
{
    m_position = id;
    emit scrollRequested(id, anchor, animated);
}

void HomeState::interacting()
{
    // Stays true for the life of the object, unlike `m_following`, which the next landing clears.
    m_userScrolled = true;
    m_following = true;
}

// Lets the focus follow the topmost visible row, but only after a scroll by hand. The last top day
// is remembered, so scrolling within one day changes nothing.
void HomeState::visibleTargets(const QStringList &ids)
{
    if (!m_following || ids.isEmpty()) return;
    const std::optional<QString> key = dayKey(ids.first());
    if (!key || key == m_topKey) return;
    m_topKey = key;
    for (const AgendaDay &day : std::as_const(m_days)) {
        if (day.key != *key) continue;
        setFocus(day.day);
        setGridMonth(std::nullopt);
        // Needed beyond saving time: in strip mode `setFocus` rebuilds at once and may replace
        // `m_days`, so the loop must not go on over it.
        break;
    }
}

void HomeState::agendaAppeared()
{
    m_agendaProxy = true;
    // Before the first centring there is nothing to restore; `rebuild` will queue that scroll
    // itself.
    if (!m_centered) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A list shown again returns to the day last at its top if the person had scrolled
            // there, else to the present, in both cases without animation.
            if (m_userScrolled && m_topKey)
                requestScroll(dayID(*m_topKey), topAnchor, false);
            else
                toNow(false);
        },
        Qt::QueuedConnection);
}

void HomeState::openEvent(const Occurrence &occurrence)
{
    Usage::record(Usage::Feature::eventOpen);
    setSelected(occurrence);
}

void HomeState::pullToRefresh(std::function<void()> done)
{
    Usage::record(Usage::Feature::refresh);
    // Both loads run side by side; the last one to finish says so.
    auto left = std::make_shared<int>(2);
    auto finished = [left, done] {
        if (--*left == 0 && done) done();
    };
    m_store.refresh(finished);
    m_invites->load(finished);
}

// The sideways-phone layout --------------------------------------------------------------------------

HomeState::GridArguments HomeState::landscapeArguments()
{
    GridArguments arguments;
    arguments.focus = m_focus;
    arguments.onOpen = [this](const Occurrence &occurrence) { openEvent(occurrence); };
    arguments.onToday = [this] { goToday(true); };
    arguments.onAdd = [this](const QDateTime &date) { setAdding(AddTarget{date, QString()}); };
    arguments.onFocus = [this](const QDateTime &date) {
        setFocus(date);
        setGridMonth(std::nullopt);
    };
    arguments.chrome = true;
    arguments.fitHours = false;
    arguments.todayPing = m_todayPing;
    return arguments;
}

QList<HomeState::RailItem> HomeState::sidewaysRailTop()
{
    return {
        RailItem{QStringLiteral("Ask AI"), QStringLiteral("sparkles"), 0, [this] { setSheet(Sheet::ask); }},
        RailItem{QStringLiteral("Search"), QStringLiteral("magnifyingglass"), 0,
                 [this] {
                     Usage::record(Usage::Feature::searchOpen);
                     setSheet(Sheet::search);
                 }},
        RailItem{QStringLiteral("Add an event"), QStringLiteral("plus"), 0,
                 [this] {
                     // The focus is read when the button is pressed, not when the rail is built,
                     // so the new event starts on the day then focused.
                     setAdding(AddTarget{m_focus, QString()});
                 }},
    };
}

} // namespace tessel::calendar
