#pragma once

#include "calendar/detail/CardGuest.h"
#include "calendar/model/CardCopy.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessel::calendar {

// Card data handed to an event card that has no calendar data behind it: the cards drawn for
// self-tests, screenshots and previews. Plain value; any thread.
struct EventCardPreview
{
    QList<CardGuest> guests;
    std::optional<QString> organizer; // the organizer's name
    std::optional<QString> account;   // shown beside the calendar's name
    QList<CardCopy> alsoOn;           // copies on other calendars
    bool canReply = false;            // the card offers answer buttons
};

} // namespace tessel::calendar
