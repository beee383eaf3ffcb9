#pragma once

#include "calendar/model/Occurrence.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace tessel::calendar {

// What the reschedule sheet holds while the person picks: the chosen start, the month the grid shows,
// and what follows from them: the planned span (a timed event keeps its length to the second, an
// all-day event its number of days), the half-hour marks of the start's day, whether the move changes
// the weekday of a repeating event, and the key that says when the target day must be fetched again.
// Days are those of the Gregorian calendar in the system zone, read at each use. Plain value.
class ReschedulePlan
{
public:
    using Span = std::pair<QDateTime, QDateTime>;
    static constexpr qint64 stepSeconds = 900;

    // `recurrenceRule` is the event's first rule ("FREQ=DAILY;..."), empty without one.
    ReschedulePlan(const Occurrence &occurrence, const QString &recurrenceRule);

    [[nodiscard]] const Occurrence &occurrence() const { return m_occurrence; }
    [[nodiscard]] QDateTime start() const { return m_start; }
    [[nodiscard]] QDateTime month() const { return m_month; }

    [[nodiscard]] Span plan() const;
    // The plan's start differs from the occurrence's, to the millisecond.
    [[nodiscard]] bool moved() const { return m_start != m_occurrence.start; }
    [[nodiscard]] bool weekdayChanged() const;
    // The starts offered on the start's day.
    [[nodiscard]] QList<QDateTime> marks() const;
    // The first and last day of the plan as whole seconds since 2001 ("<first>|<last>").
    [[nodiscard]] QString dayKey() const;
    // The range the target day's events are fetched for: the plan's first day to the later of the
    // plan's end and the end of that day.
    [[nodiscard]] Span dayRange() const;

    // 15 minutes earlier (-1) or later (+1); the grid's month follows the start.
    void step(int direction);
    // A half-hour mark of the same day; the month stays.
    void mark(const QDateTime &mark);
    // A day of the grid at the current hour and minute (seconds 0); the month stays.
    void pick(const QDate &day);
    // The grid's month by whole months.
    void page(int months);

    // The city of a zone id: its last part with "_" as spaces ("America/New_York" gives "New York").
    [[nodiscard]] static QString zoneCity(const QString &zoneID);

private:
    Occurrence m_occurrence;
    QString m_rule;
    QDateTime m_start;
    QDateTime m_month;
};

} // namespace tessel::calendar
