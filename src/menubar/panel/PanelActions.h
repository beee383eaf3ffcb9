#pragma once

#include "engine/JoinLink.h"
#include "menubar/feed/DayEvent.h"

#include <QUrl>

#include <functional>

namespace tessel::menubar {

// The ways out of the menu bar panel that several of its sections share: bringing the calendar window
// forward, handing it one meeting, and joining a meeting's call. Each runs on the main thread and
// closes the panel before it opens anything.
namespace PanelActions {
// Records "mainwindow.open", runs the presence's openMainWindow when set and re-applies the presence
// policy.
void openCalendar();
// Records "panel.event", closes the panel, brings the calendar window forward and hands it the meeting
// by title and start.
void openInTessel(const DayEvent &e, const std::function<void()> &close);
// Records "panel.join", closes the panel and opens what the join rule makes of the link (nothing when
// the rule refuses it).
void join(const JoinLink &link, const std::function<void()> &close);
// What opens a join address: the desktop's default handler unless replaced (tests record instead).
std::function<void(const QUrl &)> &urlOpener();
} // namespace PanelActions

} // namespace tessel::menubar
