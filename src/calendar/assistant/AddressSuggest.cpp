#include "calendar/assistant/AddressSuggest.h"

namespace tessel::calendar::AddressSuggest {

bool canWrite(const std::optional<EventRecord> &event)
{
    if (!event || event->calendar.id.isEmpty() || event->calendar.readOnly) return false;
    if (event->organizer && !event->organizer->isCurrentUser) return false;
    for (const Participant &p : event->attendees) {
        if (!p.isCurrentUser) return false;
    }
    return true;
}

} // namespace tessel::calendar::AddressSuggest
