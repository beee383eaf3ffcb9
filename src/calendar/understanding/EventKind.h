#pragma once

namespace tessel::calendar {

// What an occurrence is to the user: a reminder to do something, a block of time kept for oneself,
// or a meeting with others.
enum class EventKind { reminder, block, meeting };

} // namespace tessel::calendar
