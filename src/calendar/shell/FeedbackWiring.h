#pragma once

namespace tessel::calendar {

// Opens the feedback hub's composer sheets (the settings sheet's feedback rows, the idea nudge) as
// sheets of the calendar window that holds their host, over whatever sheet is up there; a host outside
// such a window keeps the hub's own window-modal sheet. The window installs it as it is made;
// installing again changes nothing. Main thread.
class FeedbackWiring
{
public:
    static void install();
};

} // namespace tessel::calendar
