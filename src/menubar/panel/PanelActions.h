#pragma once

#include "engine/JoinLink.h"
#include "menubar/feed/DayEvent.h"

#include <functional>

namespace tessel::menubar {

// The ways out of the menu bar panel that several of its sections share: bringing the calendar window
// forward, handing it one meeting, joining a meeting's call, opening the settings window and quitting.
// Each runs on the main thread and closes the panel before it opens anything. What opens the settings
// window and what quits are the shell's: it sets them at start-up, since both lie above the panel.
namespace PanelActions {
// Records "mainwindow.open", runs the presence's openMainWindow when set and re-applies the presence
// policy.
void openCalendar();
// Records "panel.event", closes the panel, brings the calendar window forward and hands it the meeting
// by title and start.
void openInTessel(const DayEvent &e, const std::function<void()> &close);
// Records "panel.join", closes the panel and opens what the join rule makes of the meeting's link
// through `JoinOpener`, which says so when the rule refuses the link or nothing opens the address.
// Nothing without a link.
void join(const DayEvent &e, const std::function<void()> &close);
// Closes the panel and opens the settings window through `settingsOpener`.
void openSettings(const std::function<void()> &close);
// Runs `quitAction`; the panel stays as it is, since the quit sequence takes it down.
void quit();
// What opens the settings window; nothing until the shell sets it.
std::function<void()> &settingsOpener();
// What quits the application (the shell sets the quit sequence); nothing until set.
std::function<void()> &quitAction();
} // namespace PanelActions

} // namespace tessel::menubar
