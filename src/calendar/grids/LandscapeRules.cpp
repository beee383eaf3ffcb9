/*
 * Answers the grid's layout and interaction questions by combining the owner's inputs, stored
 * preferences, zone, viewport height and clock, and passing them to stateless-looking helpers such
 * as `GridScale` and `GridZone`. Event queries go through a by-day index cached from the store's
 * list, while page moves go through `m_paging`, whose hooks lead back to the store, the owner and
 * the virtual methods. Popover changes follow one pattern: update the state, then call
 * `popoverChanged()`. Preferences, zone and viewport are snapshots, so they move only when
 * `reloadPrefs()`, `followZone()` or `setViewport()` is called.
 */
#include "calendar/grids/LandscapeRules.h"

#include "calendar/grids/GridMarks.h"
#include "calendar/grids/GridScale.h"
#include "calendar/store/CalendarStore.h"
#include "platform/Clock.h"
#include "platform/MotionPreference.h"
#include "platform/Platform.h"

namespace tessel::calendar {

// `inputs` is moved from first, so the paging takes `firstWeekday` from `m_inputs`; this relies on
// `m_inputs` being declared before `m_paging`. The hooks capture `this` and must not outlive the
// object.
LandscapeRules::LandscapeRules(CalendarStore &store, Inputs inputs)
    : m_store(store), m_inputs(std::move(inputs)), m_prefs(GridPrefs::read()),
      m_paging(GridPaging::Hooks{[this](const QDate &day) { m_store.ensureWindow(day.startOfDay()); },
                                 [this](const QDate &day) {
                                     if (m_inputs.onFocus) m_inputs.onFocus(day);
                                 },
                                 [] { return MotionPreference::reduceMotion(); }, [this] { startChanged(); },
                                 m_inputs.firstWeekday, [this] { slideBegins(); }}),
      m_zone(QTimeZone::systemTimeZone())
{
}

bool LandscapeRules::followZone()
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (zone == m_zone) return false;
    m_zone = zone;
    m_daysStale = true;
    return true;
}

// Rebuilds the index on first use, after a zone change, or when the store's list is no longer the
// one last filed. The reference is to the cached member, so a later call can replace what it
// shows.
const GridDays &LandscapeRules::days() const
{
    const OccurrenceList &list = m_store.occurrences();
    if (m_daysStale || !list.sameAs(m_daysOf) || !(m_days.zone() == m_zone)) {
        m_days = GridDays(list, m_zone);
        m_daysOf = list;
        m_daysStale = false;
    }
    return m_days;
}

LandscapeRules::~LandscapeRules() = default;

bool LandscapeRules::reloadPrefs()
{
    const GridPrefs fresh = GridPrefs::read();
    if (fresh == m_prefs) return false;
    m_prefs = fresh;
    return true;
}

void LandscapeRules::focusChanged(const QDate &focus)
{
    if (focus == m_inputs.focus) return;
    const QDate old = m_inputs.focus;
    // The new focus is stored before the paging hears of it, so a callback that asks for the page
    // sees the new date.
    m_inputs.focus = focus;
    m_paging.focusChanged(old, focus);
}

std::optional<int> LandscapeRules::todayPinged(int ping)
{
    if (ping == m_inputs.todayPing) return std::nullopt;
    m_inputs.todayPing = ping;
    m_paging.setStart(std::nullopt);
    return GridScale::presentScrollHour(fitHours(), hoursToShow(), Clock::now());
}

std::optional<int> LandscapeRules::takeFirstScroll()
{
    if (m_scrolled) return std::nullopt;
    // Nothing sets this back, so later layout passes leave the user's scroll position alone.
    m_scrolled = true;
    return GridScale::firstScrollHour(fitHours(), m_prefs.dayStartsStored, Clock::now());
}

PageGeometry LandscapeRules::pageFor(double width) const
{
    return PageGeometry::make(width, m_inputs.dayCount, m_inputs.firstWeekday, m_paging.start(),
                              m_inputs.focus, trailing());
}

QDate LandscapeRules::firstDay(const QDate &date, int count) const
{
    return PageGeometry::pageStart(date, count, m_inputs.firstWeekday);
}

void LandscapeRules::commitWindow(const QDate &first, int count)
{
    m_paging.commitWindow(first, count);
}

int LandscapeRules::hoursToShow() const
{
    return GridScale::hoursToShow(m_prefs);
}

double LandscapeRules::hourHeight() const
{
    return GridScale::hourHeight();
}

double LandscapeRules::hourH() const
{
    // Uses the height from the last `setViewport()`, which is 0 until the first call.
    return GridScale::hourH(fitHours(), m_viewport, hoursToShow(), hourHeight());
}

double LandscapeRules::trailing() const
{
    return secondZone() ? GridScale::trailingWidth : 0;
}

double LandscapeRules::wallHours(const QDateTime &date, bool endOfDay)
{
    return GridScale::wallHours(date, endOfDay, QTimeZone::systemTimeZone());
}

bool LandscapeRules::nearNow(int hour, bool todayInView) const
{
    return GridScale::nearNow(hour, todayInView, fitHours(), m_prefs.nowLineStyle, Clock::now());
}

QList<Occurrence> LandscapeRules::timed(const QDate &day) const
{
    // The declined setting is applied on each query rather than built into the index, so switching
    // it needs no new filing.
    return days().timed(day, m_store.showDeclined());
}

LandscapeRules::LaneMap LandscapeRules::lanes(const QList<Occurrence> &timed)
{
    return GridLanes::lanes(timed);
}

QString LandscapeRules::placeLine(const QString &place)
{
    return GridLanes::placeLine(place);
}

QList<Occurrence> LandscapeRules::allDay(const QDate &day) const
{
    return days().allDay(day, m_store.showDeclined());
}

QList<LandscapeRules::AllDaySegment> LandscapeRules::allDaySegments(const QList<QList<Occurrence>> &days,
                                                                    int dayCount)
{
    return AllDayLayout::allDaySegments(days, dayCount);
}

std::optional<QTimeZone> LandscapeRules::secondZone() const
{
    return GridZone::secondZone(fitHours(), m_prefs);
}

QString LandscapeRules::gmt(const QTimeZone &zone, const QDateTime &at)
{
    return GridZone::gmt(zone, at);
}

const QList<GridZone::Choice> &LandscapeRules::zoneChoices()
{
    return GridZone::zoneChoices();
}

QList<CMItem::Section> LandscapeRules::zoneMenu() const
{
    return GridZone::zoneMenu(m_prefs);
}

DynamicColor LandscapeRules::dayTint(const QDate &date) const
{
    // Today is taken in `m_zone`, the zone the days are cut in: at 23:30 UTC with a zone two hours
    // ahead, it is already the next date.
    return dayTint(date, Clock::now().toTimeZone(m_zone).date());
}

DynamicColor LandscapeRules::dayTint(const QDate &date, const QDate &today) const
{
    return GridMarks::dayTint(date, today, m_inputs.focus, fitHours(), m_prefs.shadeWeekends);
}

// The popover needs both wide mode and macOS; otherwise the owner's `onOpen` runs, if set.
// `m_editing` is cleared first so a card never inherits the editor state of an earlier double
// click.
void LandscapeRules::clickBlock(const Occurrence &occurrence)
{
    if (fitHours() && Platform::isMac()) {
        m_editing = false;
        m_popped = occurrence;
        popoverChanged();
        return;
    }
    if (m_inputs.onOpen) m_inputs.onOpen(occurrence);
}

void LandscapeRules::doubleClickBlock(const Occurrence &occurrence, bool canEdit)
{
    if (!(fitHours() && Platform::isMac())) return;
    m_editing = canEdit;
    m_popped = occurrence;
    popoverChanged();
}

void LandscapeRules::showCard()
{
    if (!m_editing) return;
    m_editing = false;
    popoverChanged();
}

void LandscapeRules::closePopover()
{
    if (!m_popped) return;
    // Emptied before the notification, so a nested `closePopover()` returns at the guard instead
    // of recursing. `m_editing` keeps its value, and both click handlers set it before opening
    // again.
    m_popped.reset();
    popoverChanged();
}

void LandscapeRules::goToday()
{
    // The paged-to start is dropped before the owner is called, so a focus change made in
    // `onToday` begins without it.
    m_paging.setStart(std::nullopt);
    if (m_inputs.onToday) m_inputs.onToday();
}

} // namespace tessel::calendar
