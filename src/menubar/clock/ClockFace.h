#pragma once

#include "menubar/clock/MeetingPill.h"
#include "menubar/feed/DayEvent.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace tessel::menubar {

// What one render of the tray item shows, worked out once: the moment and zone, the face chosen, the
// clock's text, and the meeting the pill counts down to with its minutes, style, tint and texts.
// `MenuBarClock::render` makes it and hands it to the pill and the stacked clock, so the feed, the
// pill's settings and the minutes are read once however many parts draw the face. A value; main thread.
struct ClockFace
{
    QDateTime now;
    QTimeZone zone;
    QString mode;   // "clock", "date" or "mark", as stored
    QString shown;  // the mode, or "mark" where the date would repeat Brimwell's clock
    QString layout; // "line" or "stacked"
    QString time;   // the clock format's plain text, which the change key carries
    std::optional<DayEvent> meeting;
    int minutes = 0; // to the meeting's start, rounded up
    MeetingPill::Style style = MeetingPill::Style::twoLayers;
    MeetingPill::Tint tint = MeetingPill::Tint::gold;
    QString meetingLabel; // what the change key carries of the meeting; empty without one
    QString when;         // the full date and short time of the tooltip
    QString spoken;       // the whole accessibility text

    bool operator==(const ClockFace &) const = default;
};

} // namespace tessel::menubar
