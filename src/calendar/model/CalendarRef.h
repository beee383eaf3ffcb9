#pragma once

#include <QColor>
#include <QString>

namespace tessel::calendar {

// One calendar as the calendar database says it: the event store reads it from a vdir calendar folder
// (or makes it in memory for the fixture calendar) and copies it into every event record it holds;
// the colour, set and list code see the same record. Plain value.
struct CalendarRef
{
    QString id; // stable, without "|" or "/"
    QString title;
    QString sourceTitle; // the account the calendar belongs to; empty when it has none
    QColor color;        // the database colour (the vdir "color"); invalid when it has none
    bool readOnly = false;
    // A subscribed (web) calendar: its folder holds a ".subscription" marker, since a vdir folder
    // carries no calendar type (vdirsyncer's http storage users add it).
    bool subscription = false;

    // A calendar of birthdays: a vdir folder carries no calendar type, so a calendar whose title
    // holds the word "birthday" or "birthdays" (a whole word, in any case) counts as one.
    [[nodiscard]] bool isBirthdays() const;

    bool operator==(const CalendarRef &) const = default;
};

} // namespace tessel::calendar
