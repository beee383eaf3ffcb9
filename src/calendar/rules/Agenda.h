#pragma once

#include "calendar/model/AgendaDay.h"
#include "calendar/model/Occurrence.h"
#include "calendar/model/OccurrenceList.h"

#include <QHash>
#include <QTimeZone>

#include <optional>

namespace tessel::calendar {

class LocalInstants;

// Pure rules that turn occurrence lists into agenda days and per-day grid marks. The time zone
// argument is the calendar days are cut in. Stateless; callable from any thread.
class Agenda
{
public:
    // The marks of one day in the month and year grids: up to four calendar colours, busiest first,
    // and the number of calendars busy that day.
    struct Dots
    {
        QList<quint32> colors;
        int calendars = 0;
        friend bool operator==(const Dots &, const Dots &) = default;
    };

    // "%04d%02d%02d" of the date's year, month and day in `cal`.
    [[nodiscard]] static QString key(const QDateTime &date, const QTimeZone &cal);
    // The agenda's days over [from, to): each day's banners and rows, today's now row, and the
    // `include` day even when bare. Local times are read through `instants` when given (a caller
    // that builds again and again keeps them), else through a reading of its own.
    [[nodiscard]] static QList<AgendaDay> build(const OccurrenceList &occurrences, const QDateTime &from,
                                                const QDateTime &to, const QDateTime &now,
                                                const QTimeZone &cal, bool showDeclined,
                                                const std::optional<QString> &include = std::nullopt,
                                                LocalInstants *instants = nullptr);
    // Where the now row goes in a start-sorted list.
    [[nodiscard]] static qsizetype nowIndex(const QList<Occurrence> &sortedByStart, const QDateTime &now);
    [[nodiscard]] static std::optional<QString> section(const QDateTime &date, const QList<AgendaDay> &days,
                                                        const QTimeZone &cal);
    [[nodiscard]] static QHash<QString, Dots> density(const OccurrenceList &occurrences,
                                                      const QDateTime &from, const QDateTime &to,
                                                      const QTimeZone &cal, bool showDeclined);

    // The start of the date's day in `cal`.
    [[nodiscard]] static QDateTime startOfDay(const QDateTime &date, const QTimeZone &cal);
};

// The order of the published calendar list: by account title, then by calendar title, both in a
// localized comparison; stable. A calendar without account sorts under an empty account title.
template <typename T, typename SourceOf, typename TitleOf>
void sortInCalendarOrder(QList<T> &calendars, SourceOf sourceOf, TitleOf titleOf);

} // namespace tessel::calendar

#include <QCollator>

#include <algorithm>

template <typename T, typename SourceOf, typename TitleOf>
void tessel::calendar::sortInCalendarOrder(QList<T> &calendars, SourceOf sourceOf, TitleOf titleOf)
{
    QCollator collator;
    std::stable_sort(calendars.begin(), calendars.end(), [&](const T &a, const T &b) {
        const QString sa = sourceOf(a), sb = sourceOf(b);
        if (sa == sb) return collator.compare(titleOf(a), titleOf(b)) < 0;
        return collator.compare(sa, sb) < 0;
    });
}
