#pragma once

#include "calendar/model/EventRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace tessel::calendar {

// A time as an iCalendar file writes it: a date, a floating wall-clock time, a UTC instant or a
// wall-clock time in a named zone. Recurrence runs on the wall clock; `instant()` places it.
struct IcsTime
{
    enum class Kind { date, floating, utc, zoned };
    Kind kind = Kind::floating;
    QDate date;
    QTime time;
    QTimeZone zone; // for `zoned`
    QString tzid;   // the TZID as written

    [[nodiscard]] bool isValid() const { return date.isValid(); }
    [[nodiscard]] QDateTime instant() const;
    // The same kind of time, zone and all, at another wall clock.
    [[nodiscard]] IcsTime withWallClock(const QDate &d, const QTime &t) const;
};

// One parsed series file: the master VEVENT (when there is one) and its overrides, as plain values
// safe to share between threads. Made under `IcsSeries::libicalLock()`; expansion needs no lock of
// its own beyond what it takes per call.
class IcsSeries
{
public:
    struct Component
    {
        EventRecord base; // every field but the instance's start, end and occurrence date
        IcsTime start;
        IcsTime end; // exclusive end as written, or derived from DURATION
        qint64 durationSecs = 0;
        qint64 durationDays = 0; // all-day events: whole days
        std::optional<IcsTime> recurrenceId;
        QStringList rrules;
        QList<IcsTime> rdates;
        QList<IcsTime> exdates;
    };

    // libical keeps process-wide zone tables that are not thread-safe: every parse, expansion and
    // write of one file holds this lock, never a whole fetch.
    static QMutex &libicalLock();

    // Parses the text of one .ics file. The current user is the participant whose address is one
    // of `myAddresses` (lower-case).
    [[nodiscard]] static std::optional<IcsSeries> parse(const QByteArray &text, const CalendarRef &calendar,
                                                        const QString &fileName,
                                                        const QStringList &myAddresses);

    [[nodiscard]] const std::optional<Component> &master() const { return m_master; }
    [[nodiscard]] const QList<Component> &overrides() const { return m_overrides; }
    [[nodiscard]] QByteArray digest() const { return m_digest; }
    [[nodiscard]] QString uid() const { return m_uid; }

    // The instances that overlap [from, to): start < to and end > from (an instant event at `from`
    // counts), RRULE and RDATE expanded, EXDATE removed, overrides in place of their instances.
    [[nodiscard]] QList<EventRecord> instances(const QDateTime &from, const QDateTime &to) const;
    // The instance the series scheduled for `occurrenceDate` (override or plain); none when the
    // series has no such instance.
    [[nodiscard]] std::optional<EventRecord> instanceAt(const QDateTime &occurrenceDate) const;
    // The instance starts of the master's rules before `limit` (at most `cap`), in order; EXDATE
    // removes its dates unless `withExcluded` (a rule's COUNT counts them).
    [[nodiscard]] QList<IcsTime> scheduledStarts(const QDateTime &limit, bool withExcluded = false,
                                                 int cap = 100000) const;

private:
    [[nodiscard]] EventRecord materialize(const Component &c, const IcsTime &scheduled, bool detached) const;

    std::optional<Component> m_master;
    QList<Component> m_overrides;
    QByteArray m_digest;
    QString m_uid;
};

} // namespace tessel::calendar
