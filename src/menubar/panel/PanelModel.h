#pragma once

#include "menubar/feed/DayEvent.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessel::menubar {

// What the menu bar panel derives from the account feed on every redraw: the next meeting, the day
// dots of the month card and week strip, the picked day's lists for the timeline and the agenda, and
// the day titles. Pure functions over the feed's events, the month events and the panel's time; the
// panel calls them on the main thread.
namespace PanelModel {

// The setting that chooses the panel's layout; only exactly "month" gives the month layout.
inline constexpr const char *layoutKey = "menubar.panel";
[[nodiscard]] bool isMonthLayout(const QString &stored);

// A meeting starting less than this many seconds ahead (or running) is the next meeting.
inline constexpr qint64 nextMeetingHorizon = 43200;
// The agenda lists this many timed events at most.
inline constexpr int agendaRows = 6;
inline constexpr int agendaAllDayRows = 3;

// The first feed event that is timed, not over at `now` and starts less than 12 hours after it.
[[nodiscard]] std::optional<DayEvent> nextMeeting(const QList<DayEvent> &feed, const QDateTime &now);

// Per day start (in msecs since 1970), at most three distinct colour texts in the order of first
// appearance; from the month events when there are any, else from the feed.
using Dots = QHash<qint64, QStringList>;
[[nodiscard]] Dots dots(const QList<DayEvent> &feed, const QList<DayEvent> &monthEvents);
[[nodiscard]] QStringList dotsOn(const Dots &dots, const QDateTime &day);

struct DayLists
{
    QList<DayEvent> allDay;
    QList<DayEvent> timed;
};

// The timeline's lists for `picked`: on today the feed plus the month events that ended by `now`
// and are not in the feed; timed events sorted by start.
[[nodiscard]] DayLists dayAll(const QList<DayEvent> &feed, const QList<DayEvent> &monthEvents,
                              const QDateTime &picked, const QDateTime &now);
// The agenda's lists for `picked`: on today the feed alone, with today's finished meetings left out;
// timed events sorted by start, equal starts by title.
[[nodiscard]] DayLists dayEvents(const QList<DayEvent> &feed, const QList<DayEvent> &monthEvents,
                                 const QDateTime &picked, const QDateTime &now);

// "EEE MMM d" in the default locale, upper-cased, after "TODAY · " or "TOMORROW · " when the day is
// today or tomorrow by `now`.
[[nodiscard]] QString dayTitle(const QDateTime &day, const QDateTime &now);

} // namespace PanelModel

} // namespace tessel::menubar
