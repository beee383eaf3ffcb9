#pragma once

#include <QString>

#include <optional>

namespace tessel::calendar {

// One calendar as the event store reads it: a folder of a vdir tree (or an in-memory fixture
// calendar). Plain value, copied into every event record it holds.
struct CalendarInfo
{
    QString id;                   // stable, without "|" or "/"
    QString title;                // "displayname", else the folder name
    std::optional<quint32> color; // 0xRRGGBB from "color"; none when absent
    QString sourceTitle;          // the account folder's name; empty for a calendar without account
    bool writable = true;
    QString folder;               // absolute folder path; empty for in-memory calendars

    [[nodiscard]] bool isNull() const { return id.isEmpty(); }
    friend bool operator==(const CalendarInfo &, const CalendarInfo &) = default;
};

} // namespace tessel::calendar
