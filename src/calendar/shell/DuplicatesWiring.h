#pragma once

namespace tessel::calendar {

// Connects the duplicate finder, which sits below the window's rules, alerts and shell, to the pieces
// it needs of them: the hidden-events record, the shared notice and the window's web session. The
// window installs it as it is made; installing again changes nothing. Main thread.
class DuplicatesWiring
{
public:
    static void install();
};

} // namespace tessel::calendar
