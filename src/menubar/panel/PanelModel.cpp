/*
 * Turns the feed and the month's events into what the panel shows, keeping no state between calls.
 * Both day lists first choose a pool of events, narrow it to the picked day through one shared
 * filter that also drops repeated ids, then split all-day from timed events and sort the timed
 * ones. They differ in how they treat today: dayAll brings finished meetings back from the month
 * events, while dayEvents drops them.
 */
#include "menubar/panel/PanelModel.h"

#include "menubar/panel/MonthGridModel.h"
#include "platform/LocaleDates.h"

#include <QLocale>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

namespace tessel::menubar::PanelModel {

namespace {
// The events of `pool` that touch [picked, picked + 1 day): an event of no length counts on the day
// it starts. The first event with a given id wins.
QList<DayEvent> panelModelEventsOfDay(const QList<DayEvent> &pool, const QDateTime &picked)
{
    const QDateTime dayStart = MonthGridModel::startOfDay(picked);
    QDateTime dayEnd = MonthGridModel::addDays(dayStart, 1);
    // If the next day can't be computed, the day shrinks to its first moment and only events
    // running across that moment remain.
    if (!dayEnd.isValid()) dayEnd = dayStart;
    QList<DayEvent> out;
    QSet<QString> taken;
    for (const DayEvent &e : pool) {
        // An event from 00:00 to 00:00 is treated as ending at 00:00:01 and so counts on this day,
        // while one that began the evening before and ended at 00:00 does not.
        const QDateTime effectiveEnd = std::max(e.end, e.start.addSecs(1));
        if (!(e.start < dayEnd && effectiveEnd > dayStart)) continue;
        if (taken.contains(e.id)) continue;
        taken.insert(e.id);
        out.append(e);
    }
    return out;
}
} // namespace

bool isMonthLayout(const QString &stored)
{
    return stored == QLatin1String("month");
}

std::optional<DayEvent> nextMeeting(const QList<DayEvent> &feed, const QDateTime &now)
{
    for (const DayEvent &e : feed) {
        if (e.allDay || !(e.end > now)) continue;
        // A running meeting gives a negative number and passes. At 09:00 a start at 20:59 passes
        // (43140), one at 21:00 does not (43200). The first match in feed order wins, so the
        // result is the earliest only if the feed is sorted by start.
        if (now.secsTo(e.start) < nextMeetingHorizon) return e;
    }
    return std::nullopt;
}

Dots dots(const QList<DayEvent> &feed, const QList<DayEvent> &monthEvents)
{
    const QList<DayEvent> &source = monthEvents.isEmpty() ? feed : monthEvents;
    Dots out;
    for (const DayEvent &e : source) {
        // Keyed by the start alone, so an event over several days marks just its first.
        QStringList &list = out[MonthGridModel::startOfDay(e.start).toMSecsSinceEpoch()];
        if (list.size() > 2 || list.contains(e.color)) continue;
        list.append(e.color);
    }
    return out;
}

QStringList dotsOn(const Dots &dots, const QDateTime &day)
{
    return dots.value(MonthGridModel::startOfDay(day).toMSecsSinceEpoch());
}

DayLists dayAll(const QList<DayEvent> &feed, const QList<DayEvent> &monthEvents, const QDateTime &picked,
                const QDateTime &now)
{
    QList<DayEvent> pool;
    if (MonthGridModel::sameDay(picked, now)) {
        pool = feed;
        QSet<QString> feedIds;
        for (const DayEvent &e : feed)
            feedIds.insert(e.id);
        for (const DayEvent &e : monthEvents)
            if (!feedIds.contains(e.id) && e.end <= now) pool.append(e);
    } else {
        pool = monthEvents.isEmpty() ? feed : monthEvents;
    }
    DayLists out;
    for (const DayEvent &e : panelModelEventsOfDay(pool, picked))
        (e.allDay ? out.allDay : out.timed).append(e);
    // A stable sort keeps events with equal starts in pool order.
    std::stable_sort(out.timed.begin(), out.timed.end(),
                     [](const DayEvent &a, const DayEvent &b) { return a.start < b.start; });
    return out;
}

DayLists dayEvents(const QList<DayEvent> &feed, const QList<DayEvent> &monthEvents, const QDateTime &picked,
                   const QDateTime &now)
{
    const bool isToday = MonthGridModel::sameDay(picked, now);
    const QList<DayEvent> &pool = isToday || monthEvents.isEmpty() ? feed : monthEvents;
    DayLists out;
    for (const DayEvent &e : panelModelEventsOfDay(pool, picked)) {
        // All-day events stay on today's list whatever their end; a timed one ending exactly at
        // `now` is dropped.
        if (e.allDay)
            out.allDay.append(e);
        else if (!isToday || e.end > now)
            out.timed.append(e);
    }
    // The agenda reads top to bottom in time: by start, equal starts by title (pool order last).
    std::stable_sort(out.timed.begin(), out.timed.end(), [](const DayEvent &a, const DayEvent &b) {
        if (a.start != b.start) return a.start < b.start;
        return a.title.localeAwareCompare(b.title) < 0;
    });
    return out;
}

QString dayTitle(const QDateTime &day, const QDateTime &now)
{
    const QString text =
        LocaleDates::formatSkeleton(day, QStringLiteral("EEE MMM d"), QTimeZone::systemTimeZone(), QLocale())
            .toUpper();
    const QDate date = day.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (date == today) return QStringLiteral("TODAY · ") + text;
    // Adding a day to the date, not 24 hours to the time, keeps this right when the clocks change.
    if (date == today.addDays(1)) return QStringLiteral("TOMORROW · ") + text;
    return text;
}

} // namespace tessel::menubar::PanelModel
