#pragma once

#include "menubar/feed/DayEvent.h"

#include <QByteArray>
#include <QDateTime>

namespace tessel::test {

// The fixed world the tray clock's tests draw in: a time zone (TZ set and re-read), the English (US)
// locale and a 13-point application font, the menu bar font size the drawings are measured at.
void pinClockWorld(const QByteArray &zone = "America/New_York");
// A local time in the pinned zone.
[[nodiscard]] QDateTime clockWorldAt(int year, int month, int day, int hour, int minute, int second = 0);
// A half-hour meeting titled (and identified) `title`.
[[nodiscard]] menubar::DayEvent clockWorldMeeting(const QString &title, const QDateTime &start);

} // namespace tessel::test
