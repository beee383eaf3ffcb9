#pragma once

#include "engine/JoinLink.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tessel::menubar {

// One event of the account feed as the menu bar face shows it: a plain value, copied freely.
struct DayEvent
{
    QString id;
    QString title; // may be empty
    QDateTime start;
    QDateTime end;
    bool allDay = false;
    QString calendarName;
    QString color; // "#RRGGBB" as the feed sent it; may be empty or malformed
    std::optional<JoinLink> join;
    QString layer;

    bool operator==(const DayEvent &) const = default;
};

} // namespace tessel::menubar
