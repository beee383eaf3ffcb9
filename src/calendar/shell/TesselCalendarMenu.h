#pragma once

#include <functional>

namespace tessel::calendar {

// The calendar window's menu hooks and commands that the menu bar face calls.
// Minimal for now: the hooks are kept, the commands write to the call log.
namespace TesselCalendarMenu {
// Set by the main window: opens the application's settings window (on the tab it showed last).
std::function<void()> &openAppSettings();
// Set by the main window: opens the settings page that imports another calendar's settings.
std::function<void()> &openImport();
void importFantasticalAtLaunch();
void showTour();
void today();
} // namespace TesselCalendarMenu

} // namespace tessel::calendar
