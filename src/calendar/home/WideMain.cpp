/*
 * Shows one scope's content at a time: a day or week grid, a month or quarter board in a pager, or
 * the year. build() replaces the content when the scope or the first weekday changes; a focus
 * change goes through followFocus() into the content already there. Clicks, steps and swipes are
 * sent to HomeState, whose signals bring the result back. Pointers that belong to the scopes not
 * shown are null, and the methods rely on that.
 */
#include "calendar/home/WideMain.h"

#include "calendar/grids/LandscapeGrid.h"
#include "calendar/grids/MonthBoard.h"
#include "calendar/grids/MonthBoardHeader.h"
#include "calendar/grids/YearView.h"
#include "calendar/home/HomeState.h"
#include "calendar/paging/SlidePager.h"
#include "calendar/paging/TrackpadPager.h"
#include "calendar/shell/TourAnchor.h"

#include <QVBoxLayout>

namespace tessel::calendar {

WideMain::WideMain(HomeState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("WideMain"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The tour's "times" card rings this widget by that name. The anchor sits on the whole column,
    // not on its content, so it survives a rebuild.
    tourAnchor(this, QStringLiteral("grid"));
    connect(&state, &HomeState::preferenceChanged, this, [this](const QString &key) {
        if (key == QLatin1String(HomeState::wideViewKey) || key == QLatin1String(HomeState::weekStartKey))
            build();
    });
    connect(&state, &HomeState::focusChanged, this, &WideMain::followFocus);
    connect(&state, &HomeState::todayPingChanged, this, [this] {
        if (m_grid) m_grid->setTodayPing(m_state.todayPing());
    });
    build();
}

int WideMain::monthsPerPage(const QString &scope)
{
    return scope == QLatin1String("quarter") ? 3 : 1;
}

QDate WideMain::keyMonth(const QDate &focus)
{
    // Every day of a month gives the same key: 5 March and 31 March both give 1 March. Starting
    // from the 1st also keeps addMonths() from shortening the day, as it would for 31 January plus
    // one month.
    return focus.isValid() ? QDate(focus.year(), focus.month(), 1) : focus;
}

QString WideMain::contentID(int monthsPerPage, int firstWeekday)
{
    // With firstWeekday 1 a quarter gives "3|1" and a month "1|1", so the two differ.
    return QStringLiteral("%1|%2").arg(monthsPerPage).arg(firstWeekday);
}

LandscapeGrid *WideMain::grid() const
{
    return m_grid;
}

MonthBoardHeader *WideMain::boardHeader() const
{
    return m_boardHeader;
}

SlidePager *WideMain::pager() const
{
    return m_pager;
}

YearView *WideMain::yearView() const
{
    return m_year;
}

TrackpadPager *WideMain::yearSwipes() const
{
    return m_yearSwipes;
}

MonthBoard *WideMain::board() const
{
    // Null in the grid and year scopes, which have no pager.
    return m_pager ? qobject_cast<MonthBoard *>(m_pager->page(0)) : nullptr;
}

QDate WideMain::focusDay() const
{
    // The day depends on the zone: 03:00 UTC on 1 January is still 31 December in a calendar five
    // hours behind.
    return m_state.focus().toTimeZone(m_state.calendar().zone).date();
}

void WideMain::build()
{
    const QString view = m_state.wideView();
    QString scope = QStringLiteral("week");
    // An unknown name leaves the scope at "week".
    for (const char *known : {"day", "month", "quarter", "year"})
        if (view == QLatin1String(known)) scope = QString::fromLatin1(known);
    // The old content may be the one whose click asked for the change: it goes once that click is over.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    // The old widgets live on until the event loop deletes them, so the pointers are cleared now;
    // otherwise followFocus() could go on driving a hidden view.
    m_grid = nullptr;
    m_boardHeader = nullptr;
    m_pager = nullptr;
    m_year = nullptr;
    m_yearSwipes = nullptr;
    m_scope = scope;
    if (scope == QLatin1String("month") || scope == QLatin1String("quarter"))
        m_content = makeBoard(scope == QLatin1String("quarter"));
    else if (scope == QLatin1String("year"))
        m_content = makeYear();
    else
        m_content = makeGrid(scope == QLatin1String("day"));
    m_content->setObjectName(QStringLiteral("HomeWide"));
    layout()->addWidget(m_content);
    m_content->show();
}

QWidget *WideMain::makeGrid(bool day)
{
    HomeState *state = &m_state;
    const QTimeZone zone = m_state.calendar().zone;
    // Turns a handler of moments into one of dates. startOfDay() gives the first moment that
    // exists, which matters in zones where a clock change skips midnight.
    const auto atStart = [zone](std::function<void(const QDateTime &)> action) {
        return std::function<void(const QDate &)>(
            [action, zone](const QDate &d) { action(d.startOfDay(zone)); });
    };
    auto *grid = new LandscapeGrid(
        m_state.store(), focusDay(), [state](const Occurrence &o) { state->openEvent(o); },
        [state] { state->goToday(true); },
        [state](const QDateTime &d) {
            state->setAdding(HomeState::AddTarget{d, QString()});
        },
        atStart([state](const QDateTime &d) {
            state->setFocus(d);
            state->setGridMonth(std::nullopt);
        }),
        day ? 1 : 7, day ? std::nullopt : std::optional<int>(m_state.calendar().firstWeekday), false, true,
        atStart([state](const QDateTime &d) { state->setWeatherDay(HomeState::WeatherPick{d}); }),
        m_state.todayPing(), this);
    m_grid = grid;
    return grid;
}

QWidget *WideMain::makeBoard(bool quarter)
{
    auto *column = new QWidget(this);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    const int firstWeekday = m_state.calendar().firstWeekday;
    const int months = quarter ? 3 : 1;
    m_boardHeader = new MonthBoardHeader(firstWeekday, column);
    stack->addWidget(m_boardHeader);
    HomeState *state = &m_state;
    const QTimeZone zone = m_state.calendar().zone;
    const auto page = [state, months, quarter, firstWeekday, zone](QDate key, int offset) -> QWidget * {
        // Offset 1 from 1 March is 1 April for a month and 1 June for a quarter: the start is
        // counted from the focused month, not from a calendar quarter. A result outside QDate's
        // range falls back to the key.
        const QDate start = key.addMonths(qint64(offset) * months);
        return new MonthBoard(
            state->store(), start.isValid() ? start : key, firstWeekday,
            [state](const Occurrence &o) { state->openEvent(o); },
            [state, zone](const QDate &day) {
                // The scope changes first, so that pick() moves the focus with the day scope
                // already chosen. build() defers deleting the board this click came from, so the
                // callback can finish.
                state->setWideView(QStringLiteral("day"));
                state->pick(day.startOfDay(zone));
            },
            quarter ? std::optional<int>(13) : std::nullopt, false);
    };
    m_pager = new SlidePager(Qt::Vertical, keyMonth(focusDay()), page, column);
    m_pager->setContentId(contentID(months, firstWeekday));
    // The pager is not given a new key here: the step goes to the home state, and followFocus()
    // sets the key when the focus changes.
    m_pager->onStep = [state](int step) { state->shift(step); };
    stack->addWidget(m_pager, 1);
    return column;
}

QWidget *WideMain::makeYear()
{
    HomeState *state = &m_state;
    const QTimeZone zone = m_state.calendar().zone;
    m_year = new YearView(
        m_state.store(), m_state.calendar().firstDayOfWeek(), focusDay(), true,
        [state, zone](const QDate &day) {
            state->setWideView(QStringLiteral("week"));
            state->pick(day.startOfDay(zone));
        },
        this);
    // The year view does not page itself: a sideways swipe over it steps a year.
    m_yearSwipes = new TrackpadPager(
        m_year, [state](int step) { state->shift(step); }, false, m_year);
    return m_year;
}

// Updates whichever content exists. A move within one month leaves the board's key as it was.
void WideMain::followFocus()
{
    const QDate day = focusDay();
    if (m_grid) m_grid->setFocusDate(day);
    if (m_pager) m_pager->setKey(keyMonth(day));
    if (m_year) m_year->setAnchor(day);
}

} // namespace tessel::calendar
