/*
 * Keeps the home state current by turning timer beats, store and router signals, and window phase
 * changes into calls on one HomeState and its store. The constructor connects the signals and arms
 * the minute timer; launch then applies the switches and makes an attempt at any waiting meeting.
 * A request to open a meeting waits in one of the router's two static slots, and each load retries
 * it until it is matched or dropped. The grid and today's held days are spans asked of the store,
 * both ending at the start of the day after their last day.
 */
#include "calendar/home/HomeLifecycle.h"

#include "calendar/alerts/NotificationRouter.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/understanding/Duplicates.h"
#include "calendar/weather/WeatherStore.h"
#include "platform/BootTimer.h"
#include "platform/Clock.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace tessel::calendar {

namespace {
// An empty function means the real clock. The static lives inside the function so that it is built
// on first use, whatever the order of static initialisation.
std::function<qint64()> &homeMonotonicOverride()
{
    static std::function<qint64()> clock;
    return clock;
}

// A whole-argument switch's position, or -1.
qsizetype homeSwitchAt(const QStringList &arguments, const char *name)
{
    return arguments.indexOf(QLatin1String(name));
}
} // namespace

HomeLifecycle::HomeLifecycle(HomeState &state, QObject *parent) : QObject(parent), m_state(state)
{
    // Single shot, because each beat works out its own delay from the wall clock; a repeating 60 s
    // timer would carry any lateness forward.
    m_minute.setSingleShot(true);
    // A coarse timer may be 5% off, about 3 s in a minute, and could fire before the minute turns;
    // the slack is only 50 ms.
    m_minute.setTimerType(Qt::PreciseTimer);
    connect(&m_minute, &QTimer::timeout, this, &HomeLifecycle::minuteBeat);
    m_minute.start(int(msToMinuteRebuild(Clock::nowMs())));

    CalendarStore &store = m_state.store();
    connect(&store, &CalendarStore::loadCountChanged, this, [this] {
        openPendingMeeting();
        Duplicates::shared().scanInBackground(m_state.store().occurrences(), Clock::now());
    });
    // The first load is announced by the loaded flag (the count rises before it).
    connect(&store, &CalendarStore::loadedChanged, this, &HomeLifecycle::openPendingMeeting);
    // This reload leads back to the scan above when it raises the load count, so the cycle rests
    // only once a scan leaves the duplicates unchanged.
    connect(&Duplicates::shared(), &Duplicates::changed, this, [this] { m_state.store().reload(false); });
    connect(&NotificationRouter::shared(), &NotificationRouter::openMeeting, this,
            &HomeLifecycle::openPendingMeeting);
    connect(&m_state, &HomeState::gridMonthChanged, this, &HomeLifecycle::loadGrid);
    // A grid month that is set takes precedence over the focus in loadGrid, so a moved focus
    // matters only without one.
    connect(&m_state, &HomeState::focusChanged, this, [this] {
        if (!m_state.gridMonth()) loadGrid();
    });
    connect(&m_state, &HomeState::preferenceChanged, this, [this](const QString &key) {
        if (key == QLatin1String(HomeState::weekStartKey)) loadGrid();
    });
    holdToday();
    Duplicates::shared().scanInBackground(store.occurrences(), Clock::now());
    loadGrid();
}

void HomeLifecycle::holdToday()
{
    // The scan reads today and the 45 days after it, and a meeting opened from an alert is looked for
    // around now, in the loaded list: those days stay loaded while the views page far from them.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDate today = Clock::now().toTimeZone(zone).date();
    // The held day starts null, so the first call always gets past this check; later ones do so
    // only when the date has changed.
    if (today == m_heldDay) return;
    m_heldDay = today;
    // The end is exclusive, hence the extra day: with 45 days from 1 March the span ends as 16
    // April starts, so 15 April is still held.
    m_state.store().hold(this, today.startOfDay(zone),
                         today.addDays(Duplicates::windowDays + 1).startOfDay(zone));
}

qint64 HomeLifecycle::msToMinuteRebuild(qint64 nowMs)
{
    // The remainder of a negative number is negative in C++, so it is shifted into 0 to 59999. For
    // nowMs = -1 this gives 59999 and a wait of 51 ms; for 125000 it gives 5000 and 55050 ms.
    // Exactly on a minute the wait is 60050 ms, the longest there is.
    const qint64 intoMinute = ((nowMs % 60000) + 60000) % 60000;
    return 60000 - intoMinute + minuteSlackMs;
}

void HomeLifecycle::minuteBeat()
{
    // Comes before the rebuild, so that the first beat after midnight has asked for the new day's
    // span by then.
    holdToday();
    m_state.rebuild();
    m_minute.start(int(msToMinuteRebuild(Clock::nowMs())));
}

void HomeLifecycle::launch(const QStringList &arguments)
{
    m_state.rebuild();
    WeatherStore::shared().refresh(false);
    // The switches come before the waiting meeting: opening a meeting clears the sheet, so a found
    // meeting wins over a sheet named on the command line.
    applySwitches(m_state, arguments);
    openPendingMeeting();
    m_state.invites().load();
}

void HomeLifecycle::applySwitches(HomeState &state, const QStringList &arguments)
{
    if (homeSwitchAt(arguments, "-openWeatherPrimer") >= 0) state.setWeatherPrimer(true);
    if (const qsizetype at = homeSwitchAt(arguments, "-homeView"); at >= 0 && at + 1 < arguments.size()) {
        const QString value = arguments.at(at + 1);
        if (value == QLatin1String(HomeState::agendaMode) || value == QLatin1String(HomeState::stripMode) ||
            value == QLatin1String(HomeState::yearMode))
            state.storeMode(value);
    }
    // There is one sheet field, so the last matching switch wins: given both -openSettings and
    // -openSearch, the search stays.
    if (homeSwitchAt(arguments, "-openNotifications") >= 0) state.setSheet(HomeState::Sheet::notifications);
    if (homeSwitchAt(arguments, "-openSettings") >= 0) state.setSheet(HomeState::Sheet::settings);
    if (homeSwitchAt(arguments, "-openAsk") >= 0) state.setSheet(HomeState::Sheet::ask);
    if (const qsizetype at = homeSwitchAt(arguments, "-openSearch"); at >= 0) {
        // The seed is set before the sheet, because the sheet's change signal can build the search
        // view at once, and that view reads the seed as it is built.
        state.setSearchSeed(at + 1 < arguments.size() ? arguments.at(at + 1) : QString());
        state.setSheet(HomeState::Sheet::search);
    }
}

bool HomeLifecycle::dropUnfound(const QDateTime &start)
{
    if (m_state.store().loadedSpans().contains(start)) return true;
    // The request stays in its slot; the load this leads to brings openPendingMeeting back through
    // the load count signal.
    m_state.store().ensureWindow(start);
    return false;
}

void HomeLifecycle::openPendingMeeting()
{
    CalendarStore &store = m_state.store();
    const auto open = [this](const Occurrence &winner) {
        m_state.setSheet(std::nullopt);
        m_state.setSelected(winner);
    };
    // A match by title and start goes first. While one waits, the function returns before it looks
    // at pendingOpen, which keeps its value for a later call.
    if (NotificationRouter::pendingMatch) {
        const NotificationRouter::Match request = *NotificationRouter::pendingMatch;
        if (!store.loaded() || !store.loadedRange()) return;
        const QString wanted = request.title.toLower();
        const Occurrence *equal = nullptr;
        const Occurrence *contained = nullptr;
        for (const Occurrence &o : store.occurrences()) {
            // Starts must lie less than a minute apart: 59999 ms either way passes, 60000 does
            // not.
            if (std::llabs(o.start.msecsTo(request.start)) >= 60000) continue;
            const QString title = o.title.toLower();
            // An equal title ends the search, while a contained one is only remembered, the first
            // of them, in case an equal one follows.
            if (title == wanted && !title.isEmpty()) {
                equal = &o;
                break;
            }
            // Containment needs both titles: an empty title is inside every other.
            if (!contained && !title.isEmpty() && !wanted.isEmpty() &&
                (title.contains(wanted) || wanted.contains(title)))
                contained = &o;
        }
        if (const Occurrence *winner = equal ? equal : contained) {
            // Copied, then the slot is emptied, and only then is the state changed: a nested call
            // set off by the state's signals finds no request left to serve twice.
            const Occurrence chosen = *winner;
            NotificationRouter::pendingMatch.reset();
            open(chosen);
        } else if (dropUnfound(request.start)) {
            NotificationRouter::pendingMatch.reset();
        }
        return;
    }
    if (!NotificationRouter::pendingOpen) return;
    const QString key = *NotificationRouter::pendingOpen;
    // Split at the last bar, so an identifier may hold bars itself: "a|b|" followed by a start
    // gives the identifier "a|b".
    const qsizetype bar = key.lastIndexOf(QLatin1Char('|'));
    if (bar < 0) {
        // A key that names no start can never be served.
        NotificationRouter::pendingOpen.reset();
        return;
    }
    const QString identifier = key.left(bar);
    const QDateTime start = QDateTime::fromString(key.mid(bar + 1), Qt::ISODateWithMs);
    const QString startText = key.mid(bar + 1);
    // Internet date-time with fractional seconds: a "T", a zone and a fraction are all required.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d+(Z|[+-]\\d{2}:\\d{2})$"));
    // Both tests are needed: the pattern alone would let a month 13 through, and the date parser
    // alone accepts text without a zone or fraction. A malformed key is dropped even before the
    // store has loaded.
    if (!start.isValid() || !form.match(startText).hasMatch()) {
        NotificationRouter::pendingOpen.reset();
        return;
    }
    if (!store.loaded() || !store.loadedRange()) return;
    for (const Occurrence &o : store.occurrences()) {
        if (o.eventID == identifier && std::llabs(o.start.msecsTo(start)) < 1000) {
            const Occurrence chosen = o;
            NotificationRouter::pendingOpen.reset();
            open(chosen);
            return;
        }
    }
    if (dropUnfound(start)) NotificationRouter::pendingOpen.reset();
}

void HomeLifecycle::sceneChanged(HomeState::ScenePhase phase)
{
    // Read before the new phase is stored, so that a repeated report of the same phase can be told
    // apart and ignored.
    const HomeState::ScenePhase before = m_state.scenePhase();
    m_state.setScenePhase(phase);
    if (phase == before) return;
    if (phase == HomeState::ScenePhase::background) {
        m_state.setBackgroundedAt(Clock::now());
        // The time away is measured on the monotonic clock, which a change of the wall clock does
        // not move.
        m_backgroundedMono = monotonicMs();
        m_state.invites().sendHeldNow();
        return;
    }
    if (phase != HomeState::ScenePhase::active) return;
    if (m_backgroundedMono && monotonicMs() - *m_backgroundedMono > backgroundLimitMs) m_state.goToday(false);
    m_state.invites().load();
    WeatherStore::shared().refresh(false);
}

QList<QList<QDate>> HomeLifecycle::monthWeeks(const QDate &month, Qt::DayOfWeek firstWeekday)
{
    QList<QList<QDate>> weeks;
    if (!month.isValid()) return weeks;
    const QDate first(month.year(), month.month(), 1);
    // Steps back to the first weekday on or before the 1st. March 2025 starts on a Saturday (6);
    // with Monday (1) first, (6 - 1 + 7) % 7 = 5 days back gives 24 February, and the 42 days end
    // on 6 April. At most 6 leading days and 31 of the month make 37, so six weeks always hold the
    // month.
    QDate day = first.addDays(-((first.dayOfWeek() - int(firstWeekday) + 7) % 7));
    for (int w = 0; w < 6; ++w) {
        QList<QDate> week;
        for (int d = 0; d < 7; ++d, day = day.addDays(1))
            week.append(day);
        weeks.append(week);
    }
    return weeks;
}

void HomeLifecycle::loadGrid()
{
    const QDateTime month = m_state.gridMonth().value_or(m_state.focus());
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QList<QList<QDate>> weeks =
        monthWeeks(month.toTimeZone(zone).date(), m_state.calendar().firstDayOfWeek());
    // An invalid month gives no weeks, and then nothing is asked of the store.
    if (weeks.isEmpty() || weeks.first().isEmpty() || weeks.last().isEmpty()) return;
    m_state.store().loadGrid(weeks.first().first().startOfDay(zone),
                             weeks.last().last().addDays(1).startOfDay(zone));
}

qint64 HomeLifecycle::monotonicMs()
{
    if (homeMonotonicOverride()) return homeMonotonicOverride()();
    return BootTimer::nowNs() / 1000000;
}

void HomeLifecycle::setMonotonicForTests(std::function<qint64()> clock)
{
    homeMonotonicOverride() = std::move(clock);
}

} // namespace tessel::calendar
