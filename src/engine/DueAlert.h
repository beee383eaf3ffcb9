#pragma once

#include "engine/JoinLink.h"

#include <QString>

#include <optional>

namespace tessel {

// One alert that the rules report as due, decoded from the engine's answer; a plain value that the
// alert controller keeps for the current tick.
struct DueAlert
{
    QString key;   // the alert's identity: the event's "id", "|" and its "start" text
    QString share; // sent to the web service when handled, so other computers drop the alert
    QString level = QStringLiteral("banner"); // "full" for a full alert; anything else is a banner
    QString why;
    std::optional<JoinLink> join;
    double startMs = 0;
    double endMs = 0;
    QString title;
    QString whoLine;
    QString place; // at most 160 UTF-16 units
    QString calendarName;
    QString calendarColor;
    QString eventID;
    QString htmlLink;
    bool isTest = false;

    bool operator==(const DueAlert &) const = default;
};

} // namespace tessel
