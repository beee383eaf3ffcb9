#pragma once

#include "calendar/model/Occurrence.h"
#include "calendar/model/OccurrenceList.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessel::calendar {

// A series that starts more often in a day than the calendar shows (a rule every minute or second)
// shows the first start of each four hours that day, and each of those instances carries how many of the
// day's starts it leaves out (`Occurrence::unshownStarts`). A view says that count once per series and
// day, on the earliest instance of the series it shows that day: this picks that instance among what a
// view shows of one day, and holds the words for it. The series counts its days by its own clock, so a
// view's day in another zone can hold the end of the series' day before: the count of the series' own
// day of that date is told, on its first instance, where the view shows one. A plain value made per
// day by the view that lays the day out; main thread.
class UnshownStarts
{
public:
    // For the view's day `day`, as this computer's clock reads it.
    explicit UnshownStarts(const QDate &day);

    // Takes one occurrence the view shows on the day.
    void add(const Occurrence &occurrence);
    // The count `occurrence` tells: its starts left out when it is the one added that tells for its
    // series, else 0.
    [[nodiscard]] qint64 told(const Occurrence &occurrence) const;
    // Whether an instance of `occurrence`'s series that leaves starts out was added.
    [[nodiscard]] bool holds(const Occurrence &occurrence) const;

    // "+1,416 more this day", the number grouped as the locale groups it.
    [[nodiscard]] static QString note(qint64 count);
    // The note and its shorter forms, for less room, longest first: "+1,416 more this day", "+1,416
    // more", "+1,416".
    [[nodiscard]] static QStringList notes(qint64 count);
    // The same for a screen reader, beside the event's name: "starts 1,416 more times this day".
    [[nodiscard]] static QString spoken(qint64 count);
    // The event card's line for an instance leaving `unshown` starts out on a day it shows `shown` of:
    // "Repeats 1,440 times this day; only the first of each four hours shows" (without `shown`: "Repeats
    // 1,416 more times this day; …").
    [[nodiscard]] static QString cardLine(qint64 unshown, std::optional<qint64> shown);
    // How many instances of `occurrence`'s series `occurrences` holds on its day, the day as the
    // series' own clock reads it (its zone, or this computer's for a floating time); at least 1.
    [[nodiscard]] static qint64 shownOnDay(const OccurrenceList &occurrences, const Occurrence &occurrence);

private:
    struct First
    {
        bool otherDay = false; // of the series' day before or after the view's
        qint64 startMs = 0;
        QString id;
    };
    QDate m_day;
    QHash<QString, First> m_first; // by series: its calendar and event id
};

} // namespace tessel::calendar
