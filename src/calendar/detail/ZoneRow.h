#pragma once

#include <QString>

#include <optional>

namespace tessel::calendar {

// One time-zone row of an event card: the event's span as read in one zone. Made by `Zones::rows`;
// identified in lists by `id`. Plain value; any thread.
struct ZoneRow
{
    QString id;           // an IANA identifier ("America/New_York")
    QString city;         // "New York"
    QString span;         // the event's time span in this zone
    int dayShift = 0;     // calendar days from the start's date here to its date in this zone
    bool daytime = false; // the event starts between 06:00 and 17:59 in this zone
    // "This computer" for the user's zone, "The event's time zone", none for added cities.
    std::optional<QString> note;
    bool removable = false; // an added city

    friend bool operator==(const ZoneRow &, const ZoneRow &) = default;
};

} // namespace tessel::calendar
