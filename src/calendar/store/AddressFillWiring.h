#pragma once

namespace tessel::calendar {

// Connects the address-suggestion store, which sits below the calendar store, to what its auto-fill
// pass needs of it: the access, the range query, the event behind an occurrence and the calendar
// writer's address write. Every calendar store installs it as it is made; installing again changes
// nothing. Main thread.
class AddressFillWiring
{
public:
    static void install();
};

} // namespace tessel::calendar
