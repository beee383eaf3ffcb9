#pragma once

namespace tessel::menubar {

// Says in the shared notice, as a refused event save does, that the settings could not be saved ("The
// disk is full: your settings were not saved."): once for each run of failed writes of the standard
// settings suite, not at every retry. Every window that draws the shared notice shows it. The
// application installs it at launch; installing again changes nothing. Main thread.
class SettingsSaveNotice
{
public:
    static void install();
};

} // namespace tessel::menubar
