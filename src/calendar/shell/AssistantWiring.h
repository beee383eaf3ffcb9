#pragma once

namespace tessel::calendar {

// Connects the Ask-AI client, which sits below the window's web session, to it: the service's base
// address, the bearer token, clearing a refused session and the window's network manager. The window
// installs it as it is made; installing again changes nothing. Main thread.
class AssistantWiring
{
public:
    static void install();
};

} // namespace tessel::calendar
