#pragma once

#include "calendar/home/HomeState.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace tessel::calendar {

// What keeps the home view current while it lives: the launch (the agenda rebuilt, the weather
// refreshed, the launch switches applied, a waiting meeting opened, the invitations loaded), the
// agenda rebuilt 50 ms after every whole minute, the meeting the tray panel or a notification asks
// for, a duplicates scan after each load (today and the days it reads held loaded in the store,
// wherever the views page) and a reload when the duplicates change, the compact grid's day marks asked
// for when its month or the week start changes, and the trip to the background and back (held answers
// sent on leaving; today again after more than 600 s away). Owned by the home view; main thread.
class HomeLifecycle : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 backgroundLimitMs = 600 * 1000;
    static constexpr qint64 minuteSlackMs = 50;

    explicit HomeLifecycle(HomeState &state, QObject *parent = nullptr);

    // The launch task; `arguments` are the process's (the launch switches among them).
    void launch(const QStringList &arguments);
    // Applies the launch switches to the state, in their fixed order.
    static void applySwitches(HomeState &state, const QStringList &arguments);
    // Opens the meeting the tray panel or a notification asked for, once it can be found.
    void openPendingMeeting();
    // The window was hidden or minimised (background), or shown with the application active.
    void sceneChanged(HomeState::ScenePhase phase);
    // Asks the store for the day marks of the six weeks the compact grid shows.
    void loadGrid();
    // The six weeks (from the view's first weekday) around `month`'s first day.
    [[nodiscard]] static QList<QList<QDate>> monthWeeks(const QDate &month, Qt::DayOfWeek firstWeekday);
    // Milliseconds from `nowMs` (since 1970) to 50 ms after the next whole minute.
    [[nodiscard]] static qint64 msToMinuteRebuild(qint64 nowMs);
    [[nodiscard]] int minuteInterval() const { return m_minute.interval(); }
    // Runs the minute's rebuild now and arms the next one (tests move the clock and call it).
    void minuteBeat();

    // The monotonic clock of the background limit, in milliseconds; a test puts its own.
    static void setMonotonicForTests(std::function<qint64()> clock);

private:
    [[nodiscard]] static qint64 monotonicMs();
    // What to do with a request that found nothing: drop it when its start lies in the loaded days,
    // else move the window there and keep it. True when it is to be dropped.
    bool dropUnfound(const QDateTime &start);
    // Keeps today and the days the duplicate scan reads after it loaded (again on a new day).
    void holdToday();

    HomeState &m_state;
    QTimer m_minute;
    std::optional<qint64> m_backgroundedMono;
    QDate m_heldDay;
};

} // namespace tessel::calendar
