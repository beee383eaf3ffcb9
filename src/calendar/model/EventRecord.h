#pragma once

#include "calendar/model/CalendarRef.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tessel::calendar {

// One person on an event: an ATTENDEE or the ORGANIZER of an iCalendar event.
struct Participant
{
    enum class Status { unknown, pending, accepted, declined, tentative, delegated, completed, inProcess };
    QString name; // CN
    QString url;  // the calendar address as written ("mailto:ann@example.com")
    Status status = Status::unknown;
    bool isCurrentUser = false;

    // The address without "mailto:", lower-cased.
    [[nodiscard]] QString address() const;
    friend bool operator==(const Participant &, const Participant &) = default;
};

// One alarm of an event: a trigger relative to the start (or an absolute instant) and its action.
// A trigger related to the end is read as the same moment counted from the start.
struct Alarm
{
    std::optional<qint64> offsetSeconds; // relative to the start; negative is before
    QDateTime absolute;                  // when the trigger names an instant
    QString action;                      // "DISPLAY", "AUDIO", ...
    friend bool operator==(const Alarm &, const Alarm &) = default;
};

// One event instance as the event store hands it to every subsystem: a one-off event, or one
// instance of a repeating series (with its occurrence date), read from a vdir calendar. Saving one
// back goes through `EventStore::save`, which checks the file has not changed since `fileDigest`.
struct EventRecord
{
    enum class Status { none, tentative, confirmed, canceled };
    // How the event shows in free/busy: X-MICROSOFT-CDO-BUSYSTATUS TENTATIVE is tentative and OOF
    // out of office (unavailable); otherwise TRANSP decides between free and busy.
    enum class Availability { notSupported, busy, free, tentative, unavailable };

    // The first RRULE as libical reads it.
    struct Recurrence
    {
        enum class Frequency { secondly, minutely, hourly, daily, weekly, monthly, yearly };
        Frequency frequency = Frequency::daily;
        int interval = 1;
        QDateTime until; // the last instant the rule may reach; invalid when it has none
        int count = 0;   // 0 when the rule has no count
        friend bool operator==(const Recurrence &, const Recurrence &) = default;
    };

    QString eventID;  // calendar id, ":", file name (then "/" and the UID in a file of several
                      // series); empty for a new event
    QString seriesID; // UID
    CalendarRef calendar;
    QString title;
    QString location;
    QString notes;
    QString url;
    Status status = Status::none;
    QDateTime start;
    QDateTime end; // all-day: the exclusive end minus one second
    bool isAllDay = false;
    std::optional<QString> timeZoneID; // none for floating and all-day events
    std::optional<std::pair<double, double>> geo;
    std::optional<Participant> organizer;
    QList<Participant> attendees;
    QList<Alarm> alarms;
    bool transparent = false; // TRANSP:TRANSPARENT
    Availability availability = Availability::busy;
    QString recurrenceRule;               // the first RRULE's text; empty when none
    std::optional<Recurrence> recurrence; // the first RRULE read; none when there is none
    QDateTime occurrenceDate;             // the date the series scheduled this instance for (else the start)
    bool isDetached = false;              // an override (RECURRENCE-ID) of a series
    bool hasRecurrence = false;           // the series has RRULE or RDATE
    QByteArray fileDigest;                // the file's content digest when this record was read
    // On a day a series repeats more often than a calendar shows (its busiest days keep the first
    // start of each four hours), how many of that day's starts of the series are not shown; else 0.
    qint64 unshownStarts = 0;

    [[nodiscard]] bool isNew() const { return eventID.isEmpty(); }
    // The file name part of `eventID`.
    [[nodiscard]] QString fileName() const;
    // The UID part of `eventID` in a file that holds several series; empty otherwise.
    [[nodiscard]] QString uidInFile() const;
};

} // namespace tessel::calendar
