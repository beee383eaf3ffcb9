#pragma once

#include "calendar/model/EventRecord.h"

#include <optional>

namespace tessel::calendar {

// The address suggestions' rules. Minimal for now: the write check the calendar writer asks
// before it sets a found address, until the assistant is built. Pure; any thread.
namespace AddressSuggest {
// The event exists, its calendar exists and takes changes, its organizer (when it has one) is
// the user, and no attendee but the user is invited.
[[nodiscard]] bool canWrite(const std::optional<EventRecord> &event);
} // namespace AddressSuggest

} // namespace tessel::calendar
