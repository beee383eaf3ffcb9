#pragma once

#include "engine/JoinLink.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <optional>

namespace tessel::menubar {

// One event of the account feed as the menu bar face shows it (panel, clock pill, month card): a plain
// value, copied freely. Built by `FeedDecoder::dayEvent` from the web service's event object and by
// the demo copies of the month card.
struct DayEvent
{
    // The event's id (or "t:" and its title), "|" and its start as the server wrote it, so the instances
    // of a repeating event differ.
    QString id;
    QString title; // may be empty
    QDateTime start;
    QDateTime end; // not checked against start
    bool allDay = false;
    QString calendarName;
    QString color; // "#RRGGBB" as the feed sent it; may be empty or malformed
    std::optional<JoinLink> join;
    QString layer; // attendance layer id, may be empty

    bool operator==(const DayEvent &) const = default;
};

} // namespace tessel::menubar

Q_DECLARE_METATYPE(tessel::menubar::DayEvent)
