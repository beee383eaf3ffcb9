#pragma once

#include <QDateTime>
#include <QString>

namespace tessel::calendar {

// How the menu bar panel asks the calendar window to open one of its meetings: by title and start,
// never by the account feed's id (the window finds the match in its own calendars). Main thread.
namespace PanelOpen {
// Stores the pair in NotificationRouter::pendingMatch and posts "tc.open.meeting".
void event(const QString &title, const QDateTime &start);
} // namespace PanelOpen

} // namespace tessel::calendar
